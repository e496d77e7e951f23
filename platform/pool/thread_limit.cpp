#include "platform/pool/thread_limit.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include <tbb/global_control.h>

namespace platform {
namespace {

struct Claims {
  std::mutex mutex;
  std::multiset<std::size_t> threads;  // one entry per live claim
  std::size_t bound = 0;
  std::unique_ptr<tbb::global_control> control;

  // Sets the bound to the claims' sum, so that pools alive side by side each get their threads;
  // none when nothing is claimed.
  void apply() {
    std::size_t want = 0;
    for (const std::size_t n : threads) want += n;
    want = std::min(want, kMostThreads);
    if (want == bound) return;
    // The new control begins before the old one ends, so that no moment is left without a bound
    // (oneTBB would fall back to one thread per processor); while both live, the smaller holds.
    auto next = want == 0 ? nullptr
                          : std::make_unique<tbb::global_control>(
                                tbb::global_control::max_allowed_parallelism, want);
    control = std::move(next);
    bound = want;
  }
};

Claims& claims() {
  static Claims all;
  return all;
}

}  // namespace

ThreadLimitClaim::ThreadLimitClaim(std::size_t threads) : threads_(threads) {
  Claims& all = claims();
  std::lock_guard lock(all.mutex);
  const auto claim = all.threads.insert(threads_);
  try {
    all.apply();
  } catch (...) {
    all.threads.erase(claim);
    throw;
  }
}

ThreadLimitClaim::~ThreadLimitClaim() {
  Claims& all = claims();
  std::lock_guard lock(all.mutex);
  all.threads.erase(all.threads.find(threads_));
  try {
    all.apply();
  } catch (...) {
    // Out of memory for a smaller control: the larger bound stays, which only leaves room.
  }
}

PoolThreadsScope::~PoolThreadsScope() {
  // False when a pool is still alive, whose threads then end with the process as before.
  (void)tbb::finalize(handle_, std::nothrow);
}

}  // namespace platform

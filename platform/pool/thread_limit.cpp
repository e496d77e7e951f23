#include "platform/pool/thread_limit.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

#include <tbb/global_control.h>

namespace platform {
namespace {

// oneTBB fails once more threads than this have been allowed.
constexpr std::size_t kMostThreads = 65'535;

struct Claims {
  std::mutex mutex;
  std::multiset<std::size_t> threads;  // one entry per live claim
  std::size_t bound = 0;
  std::unique_ptr<tbb::global_control> control;

  // Sets the bound to the claims' sum, so that pools alive side by side (the counting pool and the
  // bigWig writer's) each get their threads; none when nothing is claimed.
  void apply() {
    std::size_t want = 0;
    for (const std::size_t n : threads) want += n;
    want = std::min(want, kMostThreads);
    if (want == bound) return;
    // The old control goes first: while both lived, the smaller of the two would hold.
    control.reset();
    bound = 0;
    if (want == 0) return;
    control =
        std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, want);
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

}  // namespace platform

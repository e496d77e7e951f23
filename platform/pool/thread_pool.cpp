#include "platform/pool/thread_pool.hpp"

#include <sched.h>
#include <algorithm>
#include <fstream>
#include <string>

namespace platform {
namespace {

// The CPU quota of cgroup v2 ("max" or "quota period"), rounded up to whole processors; 0 = none.
std::size_t cgroup_quota_processors() {
  std::ifstream file("/sys/fs/cgroup/cpu.max");
  std::string quota, period;
  if (!(file >> quota >> period) || quota == "max") return 0;
  try {
    const double q = std::stod(quota), p = std::stod(period);
    if (q <= 0 || p <= 0) return 0;
    const auto n = static_cast<std::size_t>((q + p - 1) / p);
    return n == 0 ? 1 : n;
  } catch (...) {
    return 0;
  }
}

}  // namespace

std::size_t usable_processors() {
  std::size_t n = 1;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    n = static_cast<std::size_t>(CPU_COUNT(&set));
  }
  if (const std::size_t quota = cgroup_quota_processors(); quota > 0 && quota < n) n = quota;
  return n == 0 ? 1 : n;
}

std::size_t capped_threads(std::size_t requested) {
  return std::clamp<std::size_t>(requested, 1, usable_processors());
}

ThreadPool::ThreadPool(std::size_t threads) : threads_(threads) {
  // Without this claim the pool could not grow past the number of usable processors, and oneTBB
  // would print a warning on standard error for an arena wider than that. Parallel work therefore
  // runs on a ThreadPool, never on a bare tbb::task_arena.
  limit_ = std::make_unique<ThreadLimitClaim>(threads);
  arena_ = std::make_unique<tbb::task_arena>(static_cast<int>(threads));
  arena_->initialize();
  queued_ = std::make_unique<tbb::task_group>();
}

ThreadPool& ThreadPool::operator=(ThreadPool&& other) noexcept {
  if (queued_) wait();
  threads_ = other.threads_;
  limit_ = std::move(other.limit_);
  arena_ = std::move(other.arena_);
  queued_ = std::move(other.queued_);
  return *this;
}

ThreadPool::~ThreadPool() {
  if (queued_) wait();
}

void ThreadPool::wait() {
  if (threads_ == 1) {
    queued_->wait();
    return;
  }
  arena_->execute([this] { queued_->wait(); });
}

Result<ThreadPool> ThreadPool::create(std::size_t threads) {
  threads = std::clamp<std::size_t>(threads, 1, kMostThreads);
  try {
    return ThreadPool(threads);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

std::size_t ThreadPool::current_thread_index() const {
  const int index = tbb::this_task_arena::current_thread_index();
  // oneTBB gives a pool of one thread a second slot, index 1, for the worker that runs what is
  // queued on it; that worker is then the pool's one thread.
  return index <= 0 ? 0 : std::min(static_cast<std::size_t>(index), threads_ - 1);
}

}  // namespace platform

// The process-wide bound on oneTBB's threads, shared by every pool alive. oneTBB obeys the
// smallest bound that any caller sets, so a pool that set its own would shrink every larger pool
// alive beside it; here the bound is what all the pools alive claim together.
#pragma once

#include <cstddef>

#include <tbb/global_control.h>

namespace platform {

// The most threads oneTBB is given: it crashes once task arenas of more slots have been made, and
// fails once more threads than this have been allowed.
inline constexpr std::size_t kMostThreads = 65'535;

// Keeps the bound at `threads` or more while it lives.
class ThreadLimitClaim {
 public:
  explicit ThreadLimitClaim(std::size_t threads);
  ~ThreadLimitClaim();
  ThreadLimitClaim(const ThreadLimitClaim&) = delete;
  ThreadLimitClaim& operator=(const ThreadLimitClaim&) = delete;

 private:
  std::size_t threads_;
};

// Held by a program's main for its whole run. oneTBB keeps the worker threads it started for the
// pools, idle, after the pools are gone; the end of this scope waits for them to end, so that the
// process ends on its main thread alone and anything that needs a thread at the exit finds the
// room left by the thread limit (e.g. the leak checker of a sanitizer build).
class PoolThreadsScope {
 public:
  PoolThreadsScope() = default;
  ~PoolThreadsScope();
  PoolThreadsScope(const PoolThreadsScope&) = delete;
  PoolThreadsScope& operator=(const PoolThreadsScope&) = delete;

 private:
  tbb::task_scheduler_handle handle_{tbb::attach{}};
};

}  // namespace platform

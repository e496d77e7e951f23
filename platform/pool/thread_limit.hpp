// The process-wide bound on oneTBB's threads, shared by every pool alive. oneTBB obeys the
// smallest bound that any caller sets, so a pool that set its own would shrink every larger pool
// alive beside it; here the bound is what all the pools alive claim together.
#pragma once

#include <cstddef>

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

}  // namespace platform

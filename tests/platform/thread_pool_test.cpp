#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "platform/pool/thread_pool.hpp"

namespace {

std::size_t thread_bound() {
  return tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
}

// Pools alive side by side must not take threads from each other: the bound on threads is the sum
// of the pools alive, whatever order the pools come and go in.
TEST(ThreadPool, BoundIsWhatThePoolsAliveClaimTogether) {
  auto large = platform::ThreadPool::create(6);
  ASSERT_TRUE(large);
  EXPECT_EQ(thread_bound(), 6u);
  {
    auto small = platform::ThreadPool::create(2);
    ASSERT_TRUE(small);
    EXPECT_EQ(thread_bound(), 8u);
    {
      auto larger = platform::ThreadPool::create(9);
      ASSERT_TRUE(larger);
      EXPECT_EQ(thread_bound(), 17u);
    }
    EXPECT_EQ(thread_bound(), 8u);
    large = platform::ThreadPool::create(1);
    ASSERT_TRUE(large);
    EXPECT_EQ(thread_bound(), 3u);
  }
  EXPECT_EQ(thread_bound(), 1u);
}

}  // namespace

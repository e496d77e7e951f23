#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "platform/pool/thread_pool.hpp"

namespace {

std::size_t thread_bound() {
  return tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
}

// A small pool made beside a large one must not shrink it: the bound on threads follows the
// largest pool alive, whatever order the pools come and go in.
TEST(ThreadPool, BoundFollowsTheLargestPoolAlive) {
  auto large = platform::ThreadPool::create(6);
  ASSERT_TRUE(large);
  EXPECT_EQ(thread_bound(), 6u);
  {
    auto small = platform::ThreadPool::create(2);
    ASSERT_TRUE(small);
    EXPECT_EQ(thread_bound(), 6u);
    {
      auto larger = platform::ThreadPool::create(9);
      ASSERT_TRUE(larger);
      EXPECT_EQ(thread_bound(), 9u);
    }
    EXPECT_EQ(thread_bound(), 6u);
    large = platform::ThreadPool::create(1);
    ASSERT_TRUE(large);
    EXPECT_EQ(thread_bound(), 2u);
  }
  EXPECT_EQ(thread_bound(), 1u);
}

}  // namespace

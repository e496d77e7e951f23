#include <atomic>
#include <chrono>
#include <thread>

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

// Functions queued on a pool run on its threads, each seeing a thread index within the pool, also
// on a pool of one thread; wait() returns once all have run.
TEST(ThreadPool, QueuedFunctionsRunOnThePoolAndAreWaitedFor) {
  for (const std::size_t threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    auto pool = platform::ThreadPool::create(threads);
    ASSERT_TRUE(pool);
    constexpr int kQueued = 50;
    std::atomic<int> ran{0}, outside{0};
    for (int i = 0; i < kQueued; ++i) {
      pool->enqueue([&] {
        if (pool->current_thread_index() >= threads) ++outside;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++ran;
      });
    }
    pool->wait();
    EXPECT_EQ(ran.load(), kQueued);
    EXPECT_EQ(outside.load(), 0);
  }
}

}  // namespace

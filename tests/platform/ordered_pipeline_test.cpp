#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pool/ordered_pipeline.hpp"
#include "platform/pool/thread_pool.hpp"

namespace {

using platform::Result;

void takes_results_in_order_with_bounded_items_alive(std::size_t threads) {
  auto pool = platform::ThreadPool::create(threads);
  ASSERT_TRUE(pool);
  constexpr std::size_t kItems = 2000, kBound = 6;
  std::atomic<int> alive{0}, most_alive{0};
  std::vector<std::size_t> taken;
  const Result<> result = platform::run_ordered_indexes(
      *pool, kItems, kBound,
      [&](std::size_t i) -> Result<std::string> {
        const int now = alive.fetch_add(1) + 1;
        for (int seen = most_alive.load();
             now > seen && !most_alive.compare_exchange_weak(seen, now);) {
        }
        volatile std::size_t spin = 0;
        for (std::size_t k = 0; k < (kItems - i) * 50; ++k) spin = spin + k;
        return std::to_string(i);
      },
      [&](std::string text) -> Result<> {
        taken.push_back(std::stoul(text));
        alive.fetch_sub(1);
        return {};
      });
  ASSERT_TRUE(result);
  ASSERT_EQ(taken.size(), kItems);
  for (std::size_t i = 0; i < kItems; ++i) ASSERT_EQ(taken[i], i);
  EXPECT_LE(most_alive.load(), static_cast<int>(kBound));
}

// Items finish out of order (later items are cheaper) yet are taken in order, and no more than
// the bound are ever alive at once.
TEST(OrderedPipeline, TakesResultsInOrderWithBoundedItemsAlive) {
  for (const std::size_t threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    takes_results_in_order_with_bounded_items_alive(threads);
  }
}

// With one thread, the items run one after the other: the first failing item is the error and
// nothing starts after it.
TEST(OrderedPipeline, WithOneThreadTheFirstFailingItemEndsTheRun) {
  auto pool = platform::ThreadPool::create(1);
  ASSERT_TRUE(pool);
  std::size_t started = 0, taken = 0;
  const Result<> result = platform::run_ordered_indexes(
      *pool, 100, 8,
      [&](std::size_t i) -> Result<std::size_t> {
        ++started;
        if (i >= 10) return platform::fail("item {} failed", i);
        return i;
      },
      [&](std::size_t) -> Result<> {
        ++taken;
        return {};
      });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "item 10 failed");
  EXPECT_EQ(started, 11u);
  EXPECT_EQ(taken, 10u);
}

TEST(OrderedPipeline, NoItems) {
  auto pool = platform::ThreadPool::create(2);
  ASSERT_TRUE(pool);
  bool called = false;
  const Result<> result = platform::run_ordered_indexes(
      *pool, 0, 4,
      [&](std::size_t i) -> Result<std::size_t> {
        called = true;
        return i;
      },
      [&](std::size_t) -> Result<> {
        called = true;
        return {};
      });
  EXPECT_TRUE(result);
  EXPECT_FALSE(called);
}

// A failure in any stage ends the run with that error, and nothing after it is taken.
TEST(OrderedPipeline, FirstFailureOfAnyStageIsReturned) {
  auto pool = platform::ThreadPool::create(4);
  ASSERT_TRUE(pool);
  struct Case {
    const char* name;
    std::size_t fail_next, fail_work, fail_take;
  };
  constexpr std::size_t kNever = ~std::size_t{0};
  for (const Case& c : {Case{"next", 300, kNever, kNever}, Case{"work", kNever, 300, kNever},
                        Case{"take", kNever, kNever, 300}}) {
    SCOPED_TRACE(c.name);
    std::size_t produced = 0, last_taken = 0;
    const Result<> result = platform::run_ordered_pipeline<std::size_t>(
        *pool, 8,
        [&]() -> Result<std::optional<std::size_t>> {
          if (produced == c.fail_next) return platform::fail("next failed");
          if (produced == 1000) return std::optional<std::size_t>();
          return std::optional<std::size_t>(produced++);
        },
        [&](std::size_t i) -> Result<std::size_t> {
          if (i == c.fail_work) return platform::fail("work failed");
          return i;
        },
        [&](std::size_t i) -> Result<> {
          if (i == c.fail_take) return platform::fail("take failed");
          last_taken = i;
          return {};
        });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), std::string(c.name) + " failed");
    EXPECT_LT(last_taken, 300u);
  }
}

}  // namespace

#include <atomic>
#include <set>
#include <string>
#include <tuple>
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

// With a second parallel stage, the relay sees the items one at a time in their order between the
// two parallel stages, and take sees the second stage's results in that order too.
TEST(OrderedPipeline, TheRelayBetweenTwoParallelStagesSeesTheItemsInOrder) {
  auto pool = platform::ThreadPool::create(8);
  ASSERT_TRUE(pool);
  constexpr std::size_t kItems = 2000;
  const auto spin = [](std::size_t rounds) {
    volatile std::size_t sum = 0;
    for (std::size_t k = 0; k < rounds; ++k) sum = sum + k;
  };
  std::vector<std::size_t> relayed, taken;
  const Result<> result = platform::run_ordered_indexes(
      *pool, kItems, 6,
      [&](std::size_t i) -> Result<std::size_t> {
        spin((kItems - i) * 20);
        return i;
      },
      [&](std::size_t i) -> Result<std::size_t> {
        relayed.push_back(i);
        return 3 * i;
      },
      [&](std::size_t i) -> Result<std::size_t> {
        spin(i * 20);
        return i + 1;
      },
      [&](std::size_t out) -> Result<> {
        taken.push_back(out);
        return {};
      });
  ASSERT_TRUE(result);
  ASSERT_EQ(relayed.size(), kItems);
  ASSERT_EQ(taken.size(), kItems);
  for (std::size_t i = 0; i < kItems; ++i) {
    ASSERT_EQ(relayed[i], i);
    ASSERT_EQ(taken[i], 3 * i + 1);
  }
}

// A failure in either stage that the second parallel stage adds ends the run with that error.
TEST(OrderedPipeline, FirstFailureOfTheRelayOrTheSecondParallelStageIsReturned) {
  auto pool = platform::ThreadPool::create(4);
  ASSERT_TRUE(pool);
  constexpr std::size_t kNever = ~std::size_t{0};
  for (const auto& [name, fail_relay, fail_work2] :
       {std::tuple("relay", std::size_t{300}, kNever),
        std::tuple("work2", kNever, std::size_t{300})}) {
    SCOPED_TRACE(name);
    std::size_t last_taken = 0;
    const Result<> result = platform::run_ordered_indexes(
        *pool, 1000, 8, [](std::size_t i) -> Result<std::size_t> { return i; },
        [&](std::size_t i) -> Result<std::size_t> {
          if (i == fail_relay) return platform::fail("relay failed");
          return i;
        },
        [&](std::size_t i) -> Result<std::size_t> {
          if (i == fail_work2) return platform::fail("work2 failed");
          return i;
        },
        [&](std::size_t i) -> Result<> {
          last_taken = i;
          return {};
        });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), std::string(name) + " failed");
    EXPECT_LT(last_taken, 300u);
  }
}

// Items refilled in place: each is taken in order as it was filled and worked on; no more items
// are made than the bound, and with one thread, which takes each item before it fills the next,
// one.
TEST(OrderedPipeline, ItemsRefilledInPlaceAreTakenInOrderAndReused) {
  for (const std::size_t threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    auto pool = platform::ThreadPool::create(threads);
    ASSERT_TRUE(pool);
    struct Item {
      std::size_t value = 0;
      std::size_t worked = 0;
    };
    constexpr std::size_t kItems = 2000, kBound = 6;
    std::size_t filled = 0, next_taken = 0;
    std::set<const Item*> items;
    const Result<> result = platform::run_ordered_in_place<Item>(
        *pool, kBound,
        [&](Item& item) -> Result<bool> {
          items.insert(&item);
          if (filled == kItems) return false;
          item.value = filled++;
          return true;
        },
        [&](Item& item) -> Result<> {
          item.worked = item.value * 2;
          return {};
        },
        [&](Item& item) -> Result<> {
          if (item.value != next_taken || item.worked != 2 * item.value) {
            return platform::fail("item {} taken as {}", next_taken, item.value);
          }
          ++next_taken;
          return {};
        });
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(next_taken, kItems);
    EXPECT_LE(items.size(), threads == 1 ? 1u : kBound);
  }
}

}  // namespace

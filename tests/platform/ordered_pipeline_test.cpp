#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pool/ordered_pipeline.hpp"
#include "platform/pool/thread_pool.hpp"

namespace {

using platform::Result;

// Items finish out of order (later items are cheaper) yet are taken in order, and no more than
// the bound are ever alive at once.
TEST(OrderedPipeline, TakesResultsInOrderWithBoundedItemsAlive) {
  auto pool = platform::ThreadPool::create(8);
  ASSERT_TRUE(pool);
  constexpr std::size_t kItems = 2000, kBound = 6;
  std::atomic<int> alive{0}, most_alive{0};
  std::vector<std::size_t> taken;
  const Result<> result = pool->execute([&] {
    return platform::run_ordered_indexes(
        kItems, kBound,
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
  });
  ASSERT_TRUE(result);
  ASSERT_EQ(taken.size(), kItems);
  for (std::size_t i = 0; i < kItems; ++i) ASSERT_EQ(taken[i], i);
  EXPECT_LE(most_alive.load(), static_cast<int>(kBound));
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
    const Result<> result = pool->execute([&] {
      return platform::run_ordered_pipeline<std::size_t>(
          8,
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
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), std::string(c.name) + " failed");
    EXPECT_LT(last_taken, 300u);
  }
}

}  // namespace

/*
 * Tests ordered_map, which runs a function for each index 0 … n-1 on a thread pool and gathers the
 * successful results into a vector in index order. If any call fails, it returns one failure
 * instead. The tests cover order with one and four threads, stopping at the first failure with one
 * thread, reporting some failure with several threads, and an empty input.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "ordered_map.hpp"

namespace velkin {
namespace {

TEST(OrderedMap, KeepsItemOrderWhateverTheThreads) {
  for (std::size_t threads : {1u, 4u}) {
    auto pool = platform::ThreadPool::create(threads);
    ASSERT_TRUE(pool.has_value());
    auto results = ordered_map<std::string>(*pool, 1000, [](std::size_t i) {
      return platform::Result<std::string>(std::to_string(i));
    });
    ASSERT_TRUE(results.has_value());
    ASSERT_EQ(results->size(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i) EXPECT_EQ((*results)[i], std::to_string(i));
  }
}

TEST(OrderedMap, WithOneThreadTheFirstFailingItemIsTheError) {
  auto pool = platform::ThreadPool::create(1);
  ASSERT_TRUE(pool.has_value());
  std::atomic<std::size_t> started{0};
  auto results = ordered_map<int>(*pool, 100, [&](std::size_t i) -> platform::Result<int> {
    ++started;
    if (i >= 10) return platform::fail("item {} failed", i);
    return static_cast<int>(i);
  });
  ASSERT_FALSE(results.has_value());
  EXPECT_EQ(results.error().message(), "item 10 failed");
  // Eleven calls means items 0 to 10: with one thread, the failing item 10 is the last to start.
  EXPECT_EQ(started.load(), 11u);  // nothing starts after the failure
}

TEST(OrderedMap, SeveralThreadsReportOneOfTheFailures) {
  auto pool = platform::ThreadPool::create(4);
  ASSERT_TRUE(pool.has_value());
  auto results = ordered_map<int>(*pool, 200, [&](std::size_t i) -> platform::Result<int> {
    if (i % 7 == 3) return platform::fail("item {} failed", i);
    return static_cast<int>(i);
  });
  ASSERT_FALSE(results.has_value());
  const std::string& message = results.error().message();
  // rfind at position 0 is a prefix test. With four threads, which of the failing items is
  // reported is not fixed, so only the message's shape is checked.
  EXPECT_EQ(message.rfind("item ", 0), 0u);
  EXPECT_TRUE(message.ends_with(" failed"));
}

TEST(OrderedMap, NoItems) {
  auto pool = platform::ThreadPool::create(2);
  ASSERT_TRUE(pool.has_value());
  auto results = ordered_map<int>(*pool, 0, [](std::size_t) { return platform::Result<int>(1); });
  ASSERT_TRUE(results.has_value());
  EXPECT_TRUE(results->empty());
}

}  // namespace
}  // namespace velkin

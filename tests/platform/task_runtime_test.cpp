/*
 * Checks that platform::TaskRuntime runs every submitted task on a worker whose index is below its
 * worker count before shutdown returns, that a second shutdown is harmless, and that destroying a
 * runtime without a shutdown call still finishes what was queued.
 */
#include <atomic>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "platform/runtime/task_runtime.hpp"

namespace {

TEST(TaskRuntime, RunsEveryTaskOnItsWorkersBeforeShutdownReturns) {
  auto runtime = platform::TaskRuntime::create(2);
  ASSERT_TRUE(runtime);
  EXPECT_EQ(runtime->workers(), 2u);
  std::atomic<int> done{0};
  std::mutex mutex;
  std::set<std::size_t> workers;
  for (int i = 0; i < 1000; ++i) {
    runtime->submit([&] {
      {
        std::lock_guard lock(mutex);
        // The set is shared by tasks running on both workers, hence the lock around the insert.
        workers.insert(platform::TaskRuntime::current_worker());
      }
      done.fetch_add(1);
    });
  }
  runtime->shutdown();
  EXPECT_EQ(done.load(), 1000);
  for (std::size_t w : workers) EXPECT_LT(w, 2u);
  runtime->shutdown();  // a second shutdown does nothing
}

TEST(TaskRuntime, DestructionFinishesQueuedTasks) {
  std::atomic<int> done{0};
  {
    auto runtime = platform::TaskRuntime::create(2);
    ASSERT_TRUE(runtime);
    for (int i = 0; i < 100; ++i) runtime->submit([&] { done.fetch_add(1); });
  }
  EXPECT_EQ(done.load(), 100);
}

}  // namespace

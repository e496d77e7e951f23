// An asynchronous task runtime: a fixed number of worker threads that run submitted tasks in
// submission order.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/error/error.hpp"

namespace platform {

class TaskRuntime {
 public:
  // Starts exactly `workers` threads; fails with the operating system's error when a thread
  // cannot be started.
  static Result<TaskRuntime> create(std::size_t workers);

  TaskRuntime(TaskRuntime&&) noexcept;
  TaskRuntime& operator=(TaskRuntime&&) noexcept;
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;
  // Shuts down: runs the tasks still queued, then joins the workers.
  ~TaskRuntime();

  std::size_t workers() const;

  // Queues `task` for the next free worker. A task must not throw.
  void submit(std::function<void()> task);

  // Runs the queued tasks to the end and joins the workers; later submits are not allowed.
  void shutdown();

  // Index of the calling worker thread in [0, workers()); only meaningful inside a task.
  static std::size_t current_worker();

 private:
  struct Shared;
  explicit TaskRuntime(std::unique_ptr<Shared> shared);
  std::unique_ptr<Shared> shared_;
};

}  // namespace platform

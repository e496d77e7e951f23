/*
 * Runs queued functions on a fixed set of threads that share one mutex-guarded queue and a
 * condition variable. create starts the threads, each looping in run. submit appends under the
 * lock and wakes one thread. stop sets the flag, wakes all and joins. Workers keep draining after
 * stopping is set and leave only once the queue is empty, so every task queued before shutdown
 * runs.
 */
#include "platform/runtime/task_runtime.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {
// Set by each worker as it starts; stays 0 on any thread that is not a worker.
thread_local std::size_t worker_index = 0;
}

struct TaskRuntime::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  bool stopping = false;
  std::vector<std::thread> threads;

  void run(std::size_t index) {
    worker_index = index;
    while (true) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !queue.empty(); });
        // The queue can be empty here only while stopping, so pending tasks finish first.
        if (queue.empty()) return;
        task = std::move(queue.front());
        queue.pop_front();
      }
      // Runs outside the lock so that other workers and submit can proceed meanwhile.
      task();
    }
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
  }
};

Result<TaskRuntime> TaskRuntime::create(std::size_t workers) {
  auto shared = std::make_unique<Shared>();
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      shared->threads.emplace_back([s = shared.get(), i] { s->run(i); });
    } catch (const std::system_error& e) {
      // Joins the threads already started before reporting the failure.
      shared->stop();
      return fail(Error::os(e.code().value()));
    }
  }
  return TaskRuntime(std::move(shared));
}

TaskRuntime::TaskRuntime(std::unique_ptr<Shared> shared) : shared_(std::move(shared)) {}
TaskRuntime::TaskRuntime(TaskRuntime&&) noexcept = default;

TaskRuntime& TaskRuntime::operator=(TaskRuntime&& other) noexcept {
  if (this != &other) {
    shutdown();
    shared_ = std::move(other.shared_);
  }
  return *this;
}

TaskRuntime::~TaskRuntime() {
  shutdown();
}

std::size_t TaskRuntime::workers() const {
  return shared_ ? shared_->threads.size() : 0;
}

void TaskRuntime::submit(std::function<void()> task) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(task));
  }
  shared_->wake.notify_one();
}

void TaskRuntime::shutdown() {
  if (shared_) shared_->stop();
}

std::size_t TaskRuntime::current_worker() {
  return worker_index;
}

}  // namespace platform

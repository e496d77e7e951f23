// A work-stealing thread pool with an explicit thread count and index-ordered parallel loops.
#pragma once

#include <cstddef>
#include <memory>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "platform/error/error.hpp"
#include "platform/pool/thread_limit.hpp"

namespace platform {

// The number of processors this process may use: its CPU affinity set, lowered by a cgroup CPU
// quota when one is set; at least 1.
std::size_t usable_processors();

// The threads a run uses when `requested` are asked for: at least 1 and no more than
// usable_processors(). Threads beyond the processors only take turns on them, each with its stack
// and workspace, and thousands of them exhaust what the system allows a process.
std::size_t capped_threads(std::size_t requested);

// A pool of exactly `threads` threads (the calling thread takes part while it waits on a loop).
// Results stay in work-item order because every loop body writes only to the slot of its index.
class ThreadPool {
 public:
  // A pool of `threads` threads, 0 counting as 1 and at most kMostThreads.
  static Result<ThreadPool> create(std::size_t threads);

  ThreadPool(ThreadPool&&) noexcept = default;
  // Both wait for the functions still queued (enqueue) first.
  ThreadPool& operator=(ThreadPool&& other) noexcept;
  ~ThreadPool();

  std::size_t threads() const { return threads_; }

  // Calls body(begin, end) for consecutive runs of indexes covering [0, n) and returns when all
  // runs are done. Runs may execute in any order, several at a time.
  template <class Body>
  void for_each_run(std::size_t n, Body&& body) {
    arena_->execute([&] {
      tbb::parallel_for(
          tbb::blocked_range<std::size_t>(0, n, 1),
          [&](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); });
    });
  }

  // Calls body(i) once for every i in [0, n).
  template <class Body>
  void for_each_index(std::size_t n, Body&& body) {
    for_each_run(n, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) body(i);
    });
  }

  // Runs f() with the pool's threads at its service (parallel loops and pipelines started inside
  // it run on them) and returns what f returns.
  template <class F>
  decltype(auto) execute(F&& f) {
    return arena_->execute(std::forward<F>(f));
  }

  // Queues f to run on one of the pool's threads and returns at once; f must not throw. A pool of
  // one thread runs it on a thread of its own, which is the pool's one thread while f runs: no
  // loop may be run on that pool meanwhile.
  template <class F>
  void enqueue(F&& f) {
    arena_->enqueue(queued_->defer(std::forward<F>(f)));
  }

  // Returns once every function queued has run, the calling thread working on the pool's tasks
  // meanwhile as one of its threads; on a pool of one thread, whose thread runs what is queued,
  // it only waits.
  void wait();

  // Index of the calling pool thread, in [0, threads()), while it runs a loop body or a function
  // queued on the pool.
  std::size_t current_thread_index() const;

 private:
  ThreadPool(std::size_t threads);

  std::size_t threads_;
  std::unique_ptr<ThreadLimitClaim> limit_;
  std::unique_ptr<tbb::task_arena> arena_;
  std::unique_ptr<tbb::task_group> queued_;  // the functions queued
};

}  // namespace platform

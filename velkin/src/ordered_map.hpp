// The parallel map of the counting phase: results kept in work-item order, the first error stored
// in time ends the map, and no new item starts once an item has failed.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/pool/thread_pool.hpp"

namespace velkin {

// The run's single error slot: the first error offered is kept, later ones are dropped.
class FirstErrorSlot {
 public:
  void offer(platform::Error error) {
    if (!taken_.exchange(true, std::memory_order_acq_rel)) stored_.emplace(std::move(error));
  }
  // Read only after the map has finished.
  std::optional<platform::Error>& stored() { return stored_; }

 private:
  std::atomic<bool> taken_{false};
  std::optional<platform::Error> stored_;
};

// Calls item(i) for i in [0, n) on the pool and returns the results in index order, or the first
// error stored. The stop flag is read before a thread starts a run of items and after each item it
// finishes; an item finished after the flag was set has its result discarded. Items under way are
// never interrupted.
template <class T, class Item>
platform::Result<std::vector<T>> ordered_map(platform::ThreadPool& pool, std::size_t n,
                                             Item&& item) {
  std::vector<T> results(n);
  FirstErrorSlot error_slot;
  std::atomic<bool> stop{false};
  pool.for_each_run(n, [&](std::size_t begin, std::size_t end) {
    if (stop.load(std::memory_order_acquire)) return;
    for (std::size_t i = begin; i < end; ++i) {
      platform::Result<T> result = item(i);
      if (!result) {
        error_slot.offer(std::move(result.error()));
        stop.store(true, std::memory_order_release);
        return;
      }
      if (stop.load(std::memory_order_acquire)) return;
      results[i] = std::move(*result);
    }
  });
  if (error_slot.stored()) return std::unexpected(std::move(*error_slot.stored()));
  return results;
}

}  // namespace velkin

// The first error of work done on several threads at once.
#pragma once

#include <atomic>
#include <optional>
#include <utility>

#include "platform/error/error.hpp"

namespace platform {

// The single error slot of a parallel run: the first error offered is kept, later ones dropped.
class FirstErrorSlot {
 public:
  void offer(Error error) {
    if (!taken_.exchange(true, std::memory_order_acq_rel)) stored_.emplace(std::move(error));
  }
  bool failed() const { return taken_.load(std::memory_order_acquire); }
  // Read only once the run has finished.
  std::optional<Error>& stored() { return stored_; }

 private:
  std::atomic<bool> taken_{false};
  std::optional<Error> stored_;
};

}  // namespace platform

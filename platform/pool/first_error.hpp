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
    if (claimed_.exchange(true, std::memory_order_acq_rel)) return;
    stored_.emplace(std::move(error));
    failed_.store(true, std::memory_order_release);
  }
  // True once the first error is stored: a thread that sees it may read stored() while the run
  // goes on.
  bool failed() const { return failed_.load(std::memory_order_acquire); }
  // The error, once failed() or once the run has finished.
  std::optional<Error>& stored() { return stored_; }
  const std::optional<Error>& stored() const { return stored_; }

 private:
  std::atomic<bool> claimed_{false};
  std::atomic<bool> failed_{false};
  std::optional<Error> stored_;
};

}  // namespace platform

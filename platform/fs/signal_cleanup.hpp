// Removing the run's temporary files when SIGINT, SIGTERM or SIGHUP ends it.
//
// Temporary files register their names in a fixed table of slots; the handler removes every
// registered name and ends the process by the same signal, so a shell sees status 128 + signal.
// The handler allocates nothing and takes no lock: each slot moves between free, being filled,
// registered and taken by the handler through atomic exchanges, so a thread registering or
// removing a name at the moment the signal arrives can never leave the handler reading a name
// being written.
#pragma once

#include <signal.h>

#include <string_view>

#include "platform/error/error.hpp"

namespace platform {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP, except for a signal that the process was
// started with ignored (nohup, a background job), which stays ignored.
void install_signal_cleanup();

// While one exists, the calling thread defers the three signals and the handler of any other
// thread waits for it to end: a file created (or removed) in that span and its registration
// change together, so no handler sees a file on disk that the table does not name yet.
class CleanupSection {
 public:
  CleanupSection();
  ~CleanupSection();
  CleanupSection(const CleanupSection&) = delete;
  CleanupSection& operator=(const CleanupSection&) = delete;

 private:
  sigset_t saved_mask_;
};

// One registered name; unregistered when it goes out of scope or on `reset`.
class CleanupEntry {
 public:
  // Fails when the name is longer than a path can be or every slot is taken.
  static Result<CleanupEntry> add(std::string_view path);

  CleanupEntry() = default;
  CleanupEntry(CleanupEntry&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  CleanupEntry& operator=(CleanupEntry&& other) noexcept;
  CleanupEntry(const CleanupEntry&) = delete;
  CleanupEntry& operator=(const CleanupEntry&) = delete;
  ~CleanupEntry() { reset(); }

  void reset();

 private:
  explicit CleanupEntry(int slot) : slot_(slot) {}
  int slot_ = -1;
};

}  // namespace platform

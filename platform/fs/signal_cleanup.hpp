// Removing the run's temporary files when SIGINT, SIGTERM, SIGHUP or SIGPIPE ends it, or a failure
// that no caller can take as an error value.
//
// Temporary files register their names in a fixed table of slots; the handler removes every
// registered name and ends the process by the same signal, so a shell sees status 128 + signal.
// The handler allocates nothing and takes no lock: each slot moves between free, being filled,
// registered and taken by the handler through atomic exchanges, so a thread registering or
// removing a name at the moment the signal arrives can never leave the handler reading a name
// being written.
#pragma once

#include <signal.h>

#include <expected>
#include <string_view>

#include "platform/error/error.hpp"

namespace platform {

// Installs the handlers for those four signals, except for a signal that the process was
// started with ignored (nohup, a background job), which stays ignored. Also installs the
// terminate handler: an exception that leaves a thread (the thread library failing to start a
// worker inside its own code, an allocation failing on a thread of our own) removes the
// temporaries, writes "Error: " and the exception's message ("out of memory" for a failed
// allocation) to standard error, and ends the process with status 1 instead of an abort.
void install_signal_cleanup();

// While one exists, the calling thread defers the four signals and the handler of any other
// thread waits for it to end: a file created (or removed) in that span and its registration
// change together, so no handler sees a file on disk that the table does not name yet. Nothing in
// the span may allocate: the handler may have interrupted a thread holding the allocator's lock,
// and would then wait for a section that waits for that lock.
class CleanupSection {
 public:
  CleanupSection();
  ~CleanupSection();
  CleanupSection(const CleanupSection&) = delete;
  CleanupSection& operator=(const CleanupSection&) = delete;

 private:
  sigset_t saved_mask_;
};

// Why a name could not be registered: a plain value, as it arises inside a CleanupSection.
enum class CleanupRefusal { name_too_long, table_full };

// The error of a refusal, to be made once the section has ended.
Error cleanup_refusal_error(CleanupRefusal refusal);

// One registered name; unregistered when it goes out of scope or on `reset`.
class CleanupEntry {
 public:
  // Refused when the name is longer than a path can be or every slot is taken.
  static std::expected<CleanupEntry, CleanupRefusal> add(std::string_view path);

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

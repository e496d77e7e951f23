#include "platform/fs/signal_cleanup.hpp"

#include <limits.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string_view>

namespace platform {

namespace {

// SIGPIPE too: a reader that goes away ends the run by default, and must not leave the run's
// temporaries behind.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// Far more than a run holds at once: an output and a few temporary files.
constexpr std::size_t kSlots = 32;

enum SlotState : int { kFree, kFilling, kRegistered, kTaken };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

Slot g_slots[kSlots];
std::atomic<int> g_in_sections{0};
std::atomic<bool> g_ending{false};

sigset_t cleanup_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kSignals) sigaddset(&set, sig);
  return set;
}

// Removes every registered temporary; from then on no section starts.
void remove_temporaries() {
  g_ending.store(true);
  // A thread creating or removing a temporary finishes first, so its file and its slot agree.
  while (g_in_sections.load() > 0) {
    const timespec pause_time{0, 100'000};
    ::nanosleep(&pause_time, nullptr);
  }
  for (Slot& slot : g_slots) {
    int expected = kRegistered;
    if (slot.state.compare_exchange_strong(expected, kTaken)) ::unlink(slot.path);
  }
}

extern "C" void remove_temporaries_and_end(int sig) {
  remove_temporaries();
  // SA_RESETHAND has restored the default action: the signal, pending until this handler
  // returns, ends the process as if no handler had been there.
  ::raise(sig);
}

void write_stderr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

[[noreturn]] void report_uncaught_and_end() {
  remove_temporaries();
  // Nothing is allocated here: the failure may be the allocator's.
  std::string_view message = "unexpected failure";
  if (const std::exception_ptr uncaught = std::current_exception()) {
    try {
      std::rethrow_exception(uncaught);
    } catch (const std::bad_alloc&) {
      message = "out of memory";
    } catch (const std::length_error&) {
      message = "out of memory";
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
    }
  }
  write_stderr("Error: ");
  write_stderr(message);
  write_stderr("\n");
  // Other threads may still run: end them all now, without running destructors that could wait
  // on them.
  ::_exit(1);
}

}  // namespace

void install_signal_cleanup() {
  std::set_terminate(report_uncaught_and_end);
  struct sigaction action {};
  action.sa_handler = remove_temporaries_and_end;
  action.sa_mask = cleanup_signals();
  action.sa_flags = SA_RESETHAND;
  for (const int sig : kSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    (void)::sigaction(sig, &action, nullptr);  // fails only for an invalid signal number
  }
}

CleanupSection::CleanupSection() {
  const sigset_t set = cleanup_signals();
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_mask_);
  g_in_sections.fetch_add(1);
  if (g_ending.load()) {
    // Another thread's handler is removing the temporaries and ending the process: creating or
    // removing one now could slip past it.
    g_in_sections.fetch_sub(1);
    for (;;) ::pause();
  }
}

CleanupSection::~CleanupSection() {
  g_in_sections.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

Error cleanup_refusal_error(CleanupRefusal refusal) {
  switch (refusal) {
    case CleanupRefusal::name_too_long:
      return Error::os(ENAMETOOLONG);
    case CleanupRefusal::table_full:
      break;
  }
  return Error("too many temporary files at once");
}

std::expected<CleanupEntry, CleanupRefusal> CleanupEntry::add(std::string_view path) {
  if (path.size() >= PATH_MAX) return std::unexpected(CleanupRefusal::name_too_long);
  for (std::size_t i = 0; i < kSlots; ++i) {
    Slot& slot = g_slots[i];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slot.path, path.data(), path.size());
    slot.path[path.size()] = '\0';
    slot.state.store(kRegistered);
    return CleanupEntry(static_cast<int>(i));
  }
  return std::unexpected(CleanupRefusal::table_full);
}

CleanupEntry& CleanupEntry::operator=(CleanupEntry&& other) noexcept {
  if (this != &other) {
    reset();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void CleanupEntry::reset() {
  if (slot_ < 0) return;
  // A slot the handler has taken stays taken: the process is ending.
  int expected = kRegistered;
  g_slots[slot_].state.compare_exchange_strong(expected, kFree);
  slot_ = -1;
}

}  // namespace platform

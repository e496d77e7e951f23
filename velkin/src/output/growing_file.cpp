/*
 * Hands a file from one writing thread to one reading thread through a single atomic word, whose
 * low 62 bits hold the published size and whose top two bits are the complete and abandoned flags.
 * publish, complete and abandon change that word and wake waiters; read sleeps on it until it
 * changes.
 */
#include "velkin/src/output/growing_file.hpp"

#include <algorithm>

#include "platform/fs/file_io.hpp"

namespace velkin {

void GrowingFile::publish(std::uint64_t size) {
  // Adding the growth leaves the flag bits alone while sizes stay below 2^62: published 100, then
  // publish(150), adds 50.
  state_.fetch_add(size - published_, std::memory_order_release);
  published_ = size;
  state_.notify_all();
}

void GrowingFile::complete() {
  state_.fetch_or(kComplete, std::memory_order_release);
  state_.notify_all();
}

void GrowingFile::abandon() {
  state_.fetch_or(kAbandoned, std::memory_order_release);
  state_.notify_all();
}

platform::Result<std::size_t> GrowingFile::read(std::span<char> buffer) {
  std::uint64_t state = state_.load(std::memory_order_acquire);
  // wait returns once the word differs from `state`; the reload sees the new size or flag.
  while ((state & kSizeMask) == offset_ && (state & (kComplete | kAbandoned)) == 0) {
    state_.wait(state, std::memory_order_acquire);
    state = state_.load(std::memory_order_acquire);
  }
  if (state & kAbandoned) return platform::fail("the file was abandoned while being read");
  const std::uint64_t available = (state & kSizeMask) - offset_;
  // Nothing left and no abandon means complete and fully read: 0 ends the stream.
  if (available == 0) return std::size_t{0};
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), available));
  auto n = platform::read_some_at(fd_, buffer.first(want), offset_);
  if (!n) return platform::fail(std::move(n.error()));
  // Published bytes are in the file: finding fewer means it was cut behind the writer's back.
  if (*n == 0) return platform::fail(platform::unexpected_eof());
  offset_ += *n;
  return *n;
}

}  // namespace velkin

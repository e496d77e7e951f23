/*
 * Carries out the writer's slow paths: bytes that overflow the buffer, emptying it, sending bytes
 * to the descriptor, keeping the first failure, and copying from another file. Bytes leave through
 * pass, or in copy_from through copy_file_range or write_all. passed_ grows by every such count
 * even after a failure is kept, so position() still counts what callers handed over.
 */
#include "platform/fs/buffered_writer.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "platform/fs/file_io.hpp"

namespace platform {

// Only reached when bytes exceed the room left. Example with capacity 8 and 5 buffered: 4 bytes
// are drained and then copied in, while 8 bytes go straight out.
void BufferedWriter::put_past_room(std::string_view bytes) {
  drain();
  if (bytes.size() >= room()) return pass(bytes);
  std::memcpy(next_, bytes.data(), bytes.size());
  next_ += bytes.size();
}

void BufferedWriter::drain() {
  // The view is taken before next_ is reset, and the buffer empties even if the write fails.
  const std::string_view buffered(data_.get(), static_cast<std::size_t>(next_ - data_.get()));
  next_ = data_.get();
  if (!buffered.empty()) pass(buffered);
}

void BufferedWriter::pass(std::string_view bytes) {
  // Counted before the error check, so position() advances after a failure too.
  passed_ += bytes.size();
  if (error_) return;
  if (auto written = write_all(fd_, bytes); !written) error_ = std::move(written.error());
}

Result<> BufferedWriter::keep(Error error) {
  error_ = std::move(error);
  return fail(*error_);
}

Result<> BufferedWriter::flush() {
  drain();
  return status();
}

Result<> BufferedWriter::copy_from(int from, std::uint64_t offset, std::uint64_t length) {
  if (auto flushed = flush(); !flushed) return flushed;
  // Counted up front, so every early return below leaves position() as if all bytes were copied.
  passed_ += length;
  auto in = static_cast<off_t>(offset);
  std::uint64_t left = length;
  while (left > 0) {
    // A null output offset writes at fd_'s file position and advances it; the kernel advances
    // `in`.
    const ssize_t n = ::copy_file_range(from, &in, fd_, nullptr, left, 0);
    if (n > 0) {
      left -= static_cast<std::uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A zero return means the source ended before `length` bytes.
    if (n == 0) return keep(unexpected_eof());
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      return keep(Error::last_os());
    }
    // The kernel cannot copy between these files: go through the buffer instead.
    while (left > 0) {
      // After flush the whole buffer is free, so room() is the capacity; `in` resumes where the
      // kernel stopped.
      const std::span<char> chunk(data_.get(), std::min<std::uint64_t>(left, room()));
      if (auto read = read_exact_at(from, chunk, static_cast<std::uint64_t>(in)); !read) {
        return keep(std::move(read.error()));
      }
      if (auto written = write_all(fd_, std::string_view(chunk.data(), chunk.size())); !written) {
        return keep(std::move(written.error()));
      }
      in += static_cast<off_t>(chunk.size());
      left -= chunk.size();
    }
  }
  return {};
}

}  // namespace platform

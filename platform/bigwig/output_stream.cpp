/*
 * Collects small writes in a fixed buffer and hands them to the descriptor through write_all,
 * while position_ counts every byte accepted, buffered or not, so callers can record file offsets
 * before the bytes reach the file. Writes too large for the buffer go straight to the file after a
 * flush, and copy_from flushes first so that copied bytes land after everything written earlier.
 * open_spill_file falls back to open_scratch_file where the file system refuses O_TMPFILE.
 */
#include "platform/bigwig/output_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/bigwig/file_io.hpp"
#include "platform/fs/temp_file.hpp"

namespace platform::bigwig {

OutputStream::OutputStream(int fd, std::size_t buffer_size, std::uint64_t position)
    : fd_(fd), buffer_(buffer_size), position_(position) {}

Result<> OutputStream::write(std::span<const std::uint8_t> bytes) {
  // The buffer is flushed only when the bytes do not fit in its free space. With a 64-byte buffer
  // holding 40 bytes, 30 bytes flush the 40 and are then copied in, while 100 bytes flush and are
  // written directly.
  if (bytes.size() > buffer_.size() - used_) {
    if (auto r = flush(); !r) return r;
    if (bytes.size() >= buffer_.size()) {
      if (auto r = write_all(fd_, as_chars(bytes)); !r) return r;
      position_ += bytes.size();
      return {};
    }
  }
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  position_ += bytes.size();
  return {};
}

Result<> OutputStream::flush() {
  if (used_ == 0) return {};
  const std::size_t n = used_;
  // used_ is cleared before the write, so bytes from a failed write are not sent again by the next
  // flush.
  used_ = 0;
  return write_all(fd_, as_chars(std::span(buffer_.data(), n)));
}

Result<> OutputStream::copy_from(int from, std::uint64_t offset, std::uint64_t length) {
  if (auto r = flush(); !r) return r;
  auto in = static_cast<off_t>(offset);
  std::uint64_t left = length;
  while (left > 0) {
    // A null output offset makes the kernel write at fd_'s file position and advance it, and the
    // flush above has just brought that position up to date. The kernel also advances `in`.
    const ssize_t n = ::copy_file_range(from, &in, fd_, nullptr, left, 0);
    if (n > 0) {
      left -= static_cast<std::uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Nothing copied while bytes remain means `from` ends before offset + length.
    if (n == 0) return fail(std::string(kUnexpectedEof));
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      return fail(Error::last_os());
    }
    // The kernel cannot copy between these files: go through the buffer instead.
    while (left > 0) {
      const std::size_t chunk =
          static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_.size()));
      // `in` already counts what the kernel copied before refusing, so the buffered copy resumes
      // where the kernel stopped.
      if (auto r =
              read_exact_at(from, std::span(buffer_.data(), chunk), static_cast<std::uint64_t>(in));
          !r)
        return r;
      if (auto r = write_all(fd_, as_chars(std::span(buffer_.data(), chunk))); !r) return r;
      in += static_cast<off_t>(chunk);
      left -= chunk;
    }
  }
  // The copied bytes went straight to the file, so position_ advances by the whole length once.
  position_ += length;
  return {};
}

Result<UniqueFd> open_spill_file() {
  const std::string dir = temp_dir();
  UniqueFd file(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (file) return file;
  // These errors mean unnamed files are not supported here. Any other error is returned.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(Error::last_os());
  // File systems without unnamed files: a named one whose name goes at once.
  return open_scratch_file();
}

}  // namespace platform::bigwig

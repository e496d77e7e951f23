/*
 * Wraps the POSIX read, write, pread, pwrite and fstat calls. Each loop retries a call interrupted
 * by a signal (EINTR) and turns any other failure into the operating system's error. The
 * whole-write loops continue past short writes. read_exact_at builds on read_some_at and treats a
 * read of zero bytes as the file ending too soon.
 */
#include "platform/fs/file_io.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace platform {

namespace {

// Offsets from a damaged file can lie beyond what off_t holds: nothing can be read or written
// there.
constexpr std::uint64_t kMaxOffset = std::numeric_limits<off_t>::max();

}  // namespace

Result<> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Error::last_os());
    }
    // A short write leaves the rest in `bytes` for the next round; n is not negative here.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<> write_all_at(int fd, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Error::last_os());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    // Moves the offset along with the bytes, so a retry after a short write lands after what was
    // already written.
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

Result<std::size_t> read_some(int fd, std::span<char> out) {
  while (true) {
    const ssize_t n = ::read(fd, out.data(), out.size());
    // Zero is returned as is: the end of the file.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(Error::last_os());
  }
}

Result<std::size_t> read_some_at(int fd, std::span<char> out, std::uint64_t offset) {
  while (true) {
    const ssize_t n = ::pread(fd, out.data(), out.size(), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(Error::last_os());
  }
}

Result<> read_exact_at(int fd, std::span<char> out, std::uint64_t offset) {
  // Tests that offset plus size fits in off_t without adding them, since the sum could wrap. For
  // example, offset kMaxOffset - 3 with 8 bytes gives 3 < 8 and fails before any read.
  if (offset > kMaxOffset || kMaxOffset - offset < out.size()) return fail(unexpected_eof());
  while (!out.empty()) {
    auto n = read_some_at(fd, out, offset);
    if (!n) return fail(std::move(n.error()));
    // Without this, a file that ends early would loop forever on zero-byte reads.
    if (*n == 0) return fail(unexpected_eof());
    out = out.subspan(*n);
    offset += *n;
  }
  return {};
}

Result<std::uint64_t> file_size(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(Error::last_os());
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace platform

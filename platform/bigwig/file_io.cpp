/*
 * Wraps pread, pwrite and fstat so that callers get a whole transfer or an error. Reads and writes
 * loop over partial results and retry when a signal interrupts them.
 */
#include "platform/bigwig/file_io.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <limits>

namespace platform::bigwig {

Result<> read_exact_at(int fd, std::span<std::uint8_t> out, std::uint64_t offset) {
  // Offsets from a damaged file can lie beyond what off_t holds: nothing can be read there.
  constexpr std::uint64_t kMaxOffset = std::numeric_limits<off_t>::max();
  // Rejects a range whose last byte would pass off_t's range, before any cast. E.g. reading 8
  // bytes at the largest off_t fails here.
  if (offset > kMaxOffset || kMaxOffset - offset < out.size()) {
    return fail(std::string(kUnexpectedEof));
  }
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Error::last_os());
    }
    // A read of zero bytes means the file ended before the buffer was filled.
    if (n == 0) return fail(std::string(kUnexpectedEof));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<> write_all_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Error::last_os());
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<std::uint64_t> file_size(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(Error::last_os());
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace platform::bigwig

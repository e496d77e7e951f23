/*
 * Owns one POSIX descriptor, opened for writing with truncation and close-on-exec. A move hands
 * the descriptor over and leaves -1 behind, and the destructor closes whatever is still held.
 */
#include "output/output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orsimo {

platform::Result<OutputFile> OutputFile::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return platform::fail(platform::Error::last_os());
  return OutputFile(fd);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // The self-move check keeps an object from closing the descriptor it is about to keep.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

platform::Result<> OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // An interrupted call is retried. A short write drops the bytes already written and loops
    // until nothing is left.
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return platform::fail(platform::Error::last_os());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace orsimo

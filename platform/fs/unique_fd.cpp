#include "platform/fs/unique_fd.hpp"

#include <unistd.h>

#include <cerrno>

namespace platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

Result<> UniqueFd::close() {
  const int fd = release();
  // Linux releases the descriptor even when close is interrupted: there is nothing to retry.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return fail(Error::last_os());
  return {};
}

}  // namespace platform

// The one owner of a file descriptor.
#pragma once

#include "platform/error/error.hpp"

namespace platform {

// Owns a descriptor and closes it when it goes out of scope. The destructor closes quietly, as
// cleanup after an error; on the success path `close()` reports what closing says.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes the descriptor now (nothing to do when there is none). A failed close can be the first
  // report of a failed write (NFS, quotas), so it is the operating system's error here.
  Result<> close();

 private:
  int fd_ = -1;
};

}  // namespace platform

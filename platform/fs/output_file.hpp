// Output files: created (or emptied) with permissions 0666 less the umask, closed by scope.
#pragma once

#include <string>
#include <string_view>

#include "platform/error/error.hpp"

namespace platform {

// Writes all of `bytes` to `fd`, retrying short writes and interruptions; the failure is the
// operating system's error.
Result<> write_all(int fd, std::string_view bytes);

class OutputFile {
 public:
  // The error is the operating system's own, without the path: callers decide on context.
  static Result<OutputFile> create(const std::string& path);

  OutputFile(OutputFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  int fd() const { return fd_; }

  Result<> write(std::string_view bytes) { return write_all(fd_, bytes); }

  // Closes the file now. A failed close can be the first report of a failed write (NFS,
  // quotas), so it is reported rather than ignored as the destructor must.
  Result<> close();

 private:
  explicit OutputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform

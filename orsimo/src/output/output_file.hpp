// Output files: created (or emptied) with permissions 0666 less the umask, closed by scope.
#pragma once

#include <string>
#include <string_view>

#include "platform/error/error.hpp"

namespace orsimo {

class OutputFile {
 public:
  // The error is the operating system's own, without the path: callers decide on context.
  static platform::Result<OutputFile> create(const std::string& path);

  OutputFile(OutputFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  int fd() const { return fd_; }

  // Writes all of `bytes`, retrying short writes and interruptions.
  platform::Result<> write(std::string_view bytes);

 private:
  explicit OutputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace orsimo

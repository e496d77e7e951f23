// Writing text to a file descriptor through a fixed 64 KiB buffer. Texts often come a few hundred
// bytes at a time (a coverage track over many small scaffolds has one per scaffold), and an 8 KiB
// buffer made a system call every few of them: a tenth of a run's time on this kind of input.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/error/error.hpp"

namespace platform {

// Borrows the descriptor. A text that does not fit in what is left of the buffer goes out after
// the buffered bytes, directly when it is at least as large as the buffer. Failures are the
// operating system's errors.
class BufferedWriter {
 public:
  explicit BufferedWriter(int fd) : fd_(fd) {}
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  Result<> write(std::string_view text);
  Result<> flush();

 private:
  int fd_;
  std::size_t used_ = 0;
  char buffer_[std::size_t{1} << 16];
};

}  // namespace platform

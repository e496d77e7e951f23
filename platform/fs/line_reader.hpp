// Reading a text file line by line, with the UTF-8 check of every line.
#pragma once

#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/fs/buffered_reader.hpp"
#include "platform/fs/unique_fd.hpp"

namespace platform {

inline constexpr std::string_view kInvalidUtf8 = "stream did not contain valid UTF-8";

// Reads through a BufferedReader. A line ends at a line feed, which is removed together with one
// carriage return right before it; a last line without a line feed keeps all its bytes.
class LineReader {
 public:
  // Opens `path` for reading; the failure is the operating system's error, without context.
  static Result<LineReader> open(const std::string& path);

  // Reads the bytes of `source`, which must outlive the reader; its failures are the reader's.
  explicit LineReader(ByteSource& source) : input_(source) {}

  // Reads the next line into `line`. Returns false at the end of the file. A read failure is the
  // operating system's error; a line that is not valid UTF-8 fails with kInvalidUtf8.
  Result<bool> next(std::string& line);

 private:
  explicit LineReader(UniqueFd file) : file_(std::move(file)), input_(file_.get()) {}

  UniqueFd file_;  // when reading a file of its own
  BufferedReader input_;
};

}  // namespace platform

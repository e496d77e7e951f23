// Buffered reading of a text file line by line, with the UTF-8 check of every line.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/error/error.hpp"
#include "platform/fs/unique_fd.hpp"

namespace platform {

inline constexpr std::string_view kInvalidUtf8 = "stream did not contain valid UTF-8";

// Bytes for a LineReader from elsewhere than a file read to its end: a file still being written,
// for example.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills the start of `buffer` and returns how many bytes it holds; 0 at the end of the input.
  virtual Result<std::size_t> read(std::span<char> buffer) = 0;
};

// Reads through an 8,192-byte buffer. A line ends at a line feed, which is removed together with
// one carriage return right before it; a last line without a line feed keeps all its bytes.
class LineReader {
 public:
  // Opens `path` for reading; the failure is the operating system's error, without context.
  static Result<LineReader> open(const std::string& path);

  // Reads the bytes of `source`, which must outlive the reader; its failures are the reader's.
  explicit LineReader(ByteSource& source) : source_(&source) {}

  LineReader(LineReader&& other) noexcept;
  LineReader& operator=(LineReader&& other) noexcept;

  // Reads the next line into `line`. Returns false at the end of the file. A read failure is the
  // operating system's error; a line that is not valid UTF-8 fails with kInvalidUtf8.
  Result<bool> next(std::string& line);

 private:
  explicit LineReader(UniqueFd file) : file_(std::move(file)) {}
  Result<bool> fill();

  UniqueFd file_;
  ByteSource* source_ = nullptr;  // when not reading file_
  char buffer_[8192];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
};

}  // namespace platform

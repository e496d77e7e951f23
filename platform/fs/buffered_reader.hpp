// Sequential reading through a buffer, from a file or from another source of bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "platform/error/error.hpp"

namespace platform {

// Bytes from elsewhere than a file read to its end: a file still being written, for example.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills the start of `buffer` and returns how many bytes it holds; 0 at the end of the input.
  virtual Result<std::size_t> read(std::span<char> buffer) = 0;
};

// Reads through an 8,192-byte buffer: nothing is read twice, and nothing once the input has
// ended. Read failures are the operating system's errors, or the source's.
class BufferedReader {
 public:
  static constexpr std::size_t kCapacity = 8192;

  // Reads `fd` from its file position on; the descriptor stays the caller's.
  explicit BufferedReader(int fd) : fd_(fd) {}
  // Reads the bytes of `source`, which must outlive the reader.
  explicit BufferedReader(ByteSource& source) : source_(&source) {}

  // The bytes read ahead and not yet taken.
  std::string_view buffered() const { return {data_.get() + begin_, end_ - begin_}; }
  // Takes the first `count` of them, which must be there.
  void take(std::size_t count) { begin_ += count; }
  // Reads the next bytes into the buffer, whose bytes must all be taken; false at the end of the
  // input.
  Result<bool> refill();

  // Copies the next out.size() bytes into `out`, fewer only at the end of the input; how many.
  Result<std::size_t> read(std::span<char> out);
  // The same, failing with kUnexpectedEof when the input ends first.
  Result<> read_exact(std::span<char> out);

 private:
  int fd_ = -1;
  ByteSource* source_ = nullptr;  // when not reading fd_
  std::unique_ptr<char[]> data_ = std::make_unique_for_overwrite<char[]>(kCapacity);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace platform

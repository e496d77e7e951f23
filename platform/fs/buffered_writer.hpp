// Writing to a file descriptor through a buffer whose size the caller chooses.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/error/error.hpp"

namespace platform {

// Borrows the descriptor and writes from its file position on. Bytes gather in the buffer and go
// out when it is full, on `flush` and before `copy_from`; bytes that do not fit in what is left
// of it go out after the buffered ones, directly when they are at least as many as the buffer
// holds. Nothing is written by the destructor: the caller flushes.
//
// Failures are the operating system's errors. The first one is kept: nothing is written after
// it, and `write`, `flush`, `copy_from` and `status` return it from then on. The `put` calls
// report nothing, so that a loop formatting many small pieces checks once, at its end; they are
// inline and check only for room, as they run per byte and per number of large text outputs.
class BufferedWriter {
 public:
  BufferedWriter(int fd, std::size_t capacity)
      : fd_(fd),
        data_(std::make_unique_for_overwrite<char[]>(capacity)),
        next_(data_.get()),
        limit_(data_.get() + capacity) {}
  BufferedWriter(BufferedWriter&&) noexcept = default;
  BufferedWriter& operator=(BufferedWriter&&) noexcept = default;

  void put(char ch) {
    if (next_ == limit_) drain();
    *next_++ = ch;
  }
  void put(std::string_view bytes) {
    if (bytes.size() > room()) return put_past_room(bytes);
    std::memcpy(next_, bytes.data(), bytes.size());
    next_ += bytes.size();
  }
  // Calls format(char* out) -> char* end, which writes at most `room` bytes at `out`; `room` is
  // at most the capacity.
  template <class Format>
  void format(std::size_t room, Format&& format) {
    if (room > this->room()) drain();
    next_ = format(next_);
  }
  // The decimal digits of `value`, with a '-' before a negative one.
  template <std::integral T>
  void put_decimal(T value) {
    constexpr std::size_t kRoom = 24;  // 20 digits of 2^64 and a sign
    format(kRoom, [&](char* out) { return std::to_chars(out, out + kRoom, value).ptr; });
  }

  // put(bytes), then the kept failure if any.
  Result<> write(std::string_view bytes) {
    put(bytes);
    return status();
  }
  // Writes out what is buffered; the kept failure if any.
  Result<> flush();
  // Appends `length` bytes of the file `from` starting at `offset`, after the buffered bytes and
  // without passing them through memory where the kernel can copy between the two files. A file
  // `from` that ends first fails with kUnexpectedEof.
  Result<> copy_from(int from, std::uint64_t offset, std::uint64_t length);
  // The kept failure, if any.
  Result<> status() const {
    if (error_) return fail(*error_);
    return {};
  }

  // The bytes given to the writer so far, buffered ones too: where the next one lands in a file
  // that the descriptor stood at the start of.
  std::uint64_t position() const { return passed_ + static_cast<std::size_t>(next_ - data_.get()); }
  int fd() const { return fd_; }

 private:
  std::size_t room() const { return static_cast<std::size_t>(limit_ - next_); }
  void put_past_room(std::string_view bytes);
  // Writes out the buffered bytes (unless a failure is kept) and empties the buffer.
  void drain();
  // Writes `bytes` unless a failure is kept; keeps the failure of writing them.
  void pass(std::string_view bytes);
  // Keeps `error` and returns it.
  Result<> keep(Error error);

  int fd_;
  std::unique_ptr<char[]> data_;
  char* next_;                // where the next byte goes
  char* limit_;               // the end of the buffer
  std::uint64_t passed_ = 0;  // bytes that left the buffer (or went around it)
  std::optional<Error> error_;
};

}  // namespace platform

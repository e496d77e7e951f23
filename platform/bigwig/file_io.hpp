// File descriptors owned by scope, and whole reads and writes at explicit offsets.
#pragma once

#include <cstdint>
#include <span>

#include "platform/error/error.hpp"

namespace platform::bigwig {

// The text of a read that found the end of the file before the wanted bytes.
inline constexpr std::string_view kUnexpectedEof = "failed to fill whole buffer";

// Closes its descriptor when it goes out of scope.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Reads exactly out.size() bytes at `offset`; a file that ends first fails with kUnexpectedEof.
Result<> read_exact_at(int fd, std::span<std::uint8_t> out, std::uint64_t offset);

// Writes all of `bytes` at the file position / at `offset`, retrying short writes.
Result<> write_all(int fd, std::span<const std::uint8_t> bytes);
Result<> write_all_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset);

// The size of the open file.
Result<std::uint64_t> file_size(int fd);

}  // namespace platform::bigwig

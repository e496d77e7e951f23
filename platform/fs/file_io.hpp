// The calls that move bytes between memory and an open file: whole writes, whole reads at an
// offset, single reads, and the size of the file. Bytes are chars, as in a std::string; formats
// that hold theirs as std::uint8_t pass them through as_chars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/error/error.hpp"

namespace platform {

// The text of a read that met the end of the file before the bytes it needed.
inline constexpr std::string_view kUnexpectedEof = "failed to fill whole buffer";

// That failure as an error value.
inline Error unexpected_eof() {
  return Error(std::string(kUnexpectedEof));
}

inline std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline std::span<char> as_writable_chars(std::span<std::uint8_t> bytes) {
  return {reinterpret_cast<char*>(bytes.data()), bytes.size()};
}

// Writes all of `bytes` to `fd` at its file position, retrying short writes and interruptions;
// the failure is the operating system's error.
Result<> write_all(int fd, std::string_view bytes);

// The same at `offset`, leaving the file position as it is.
Result<> write_all_at(int fd, std::string_view bytes, std::uint64_t offset);

// One read of up to out.size() bytes at the file position, retried when interrupted: how many
// bytes it gave, 0 at the end of the file. The failure is the operating system's error.
Result<std::size_t> read_some(int fd, std::span<char> out);

// The same at `offset`, leaving the file position as it is.
Result<std::size_t> read_some_at(int fd, std::span<char> out, std::uint64_t offset);

// Reads exactly out.size() bytes at `offset`; a file that ends first, or an offset beyond what a
// file can hold (as a damaged file may name), fails with kUnexpectedEof.
Result<> read_exact_at(int fd, std::span<char> out, std::uint64_t offset);

// The size of the open file; the failure is the operating system's error.
Result<std::uint64_t> file_size(int fd);

}  // namespace platform

// Whole reads and writes at explicit offsets.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/error/error.hpp"

namespace platform::bigwig {

// The text of a read that found the end of the file before the wanted bytes.
inline constexpr std::string_view kUnexpectedEof = "failed to fill whole buffer";

// Reads exactly out.size() bytes at `offset`; a file that ends first fails with kUnexpectedEof.
Result<> read_exact_at(int fd, std::span<std::uint8_t> out, std::uint64_t offset);

// The bytes as the text that platform::write_all takes.
inline std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Writes all of `bytes` at `offset`, retrying short writes.
Result<> write_all_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset);

// The size of the open file.
Result<std::uint64_t> file_size(int fd);

}  // namespace platform::bigwig

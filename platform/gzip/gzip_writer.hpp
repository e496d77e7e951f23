// A gzip stream writer: one gzip member written to a file descriptor as bytes come in.
//
// The member header is always the fixed ten bytes 1f 8b 08 00 00000000 00 ff (no name, no time
// stamp, operating system "unknown"), so the same text always gives the same file. The body is
// DEFLATE at level 6 with a 32 KiB window; the trailer holds the CRC-32 and length of the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/error/error.hpp"

namespace platform {

class GzipWriter {
 public:
  static constexpr std::array<unsigned char, 10> kHeader = {0x1f, 0x8b, 0x08, 0x00, 0x00,
                                                            0x00, 0x00, 0x00, 0x00, 0xff};

  // Writes to `fd`, which stays owned by the caller and must outlive the writer.
  static Result<GzipWriter> create(int fd);

  GzipWriter(GzipWriter&&) noexcept;
  GzipWriter& operator=(GzipWriter&&) noexcept;
  ~GzipWriter();

  // Compresses `bytes`; full 32 KiB blocks of compressed output are written to the file as they
  // fill. The first failure of the file is returned, and every later call returns it again.
  Result<> write(std::string_view bytes);

  // Compresses what is left, then writes the rest of the output and the trailer.
  Result<> finish();

 private:
  struct State;
  explicit GzipWriter(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace platform

// A gzip stream writer: one gzip member written to a file descriptor as bytes come in.
//
// The member header is always the fixed ten bytes 1f 8b 08 00 00000000 00 ff (no name, no time
// stamp, operating system "unknown"), so the same text always gives the same file. The body is
// DEFLATE at level 6 with a 32 KiB window; the trailer holds the CRC-32 and length of the text.
//
// The text is cut into blocks of a fixed size, each compressed on its own with the 32 KiB of text
// before it as its dictionary and ended on a byte boundary, so blocks can be compressed on several
// threads and joined into one DEFLATE stream that any gzip reader inflates in one pass. The cut
// does not depend on the thread count or on how the text is handed in, so neither changes a byte
// of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/pool/thread_pool.hpp"

namespace platform {

class GzipWriter {
 public:
  static constexpr std::array<unsigned char, 10> kHeader = {0x1f, 0x8b, 0x08, 0x00, 0x00,
                                                            0x00, 0x00, 0x00, 0x00, 0xff};
  // Bytes of text per independently compressed block.
  static constexpr std::size_t kBlockSize = 256 * 1024;

  // Writes to `fd`, which stays owned by the caller and must outlive the writer. With `threads`
  // above 1, blocks are compressed on threads of the writer's own while the caller goes on
  // handing in text, the caller joining in when enough blocks wait; with 1, on the calling thread.
  static Result<GzipWriter> create(int fd, std::size_t threads = 1);

  GzipWriter(GzipWriter&&) noexcept;
  GzipWriter& operator=(GzipWriter&&) noexcept;
  // Waits for blocks still being compressed; writes nothing more.
  ~GzipWriter();

  // Takes `bytes` of text; compressed output is written to the file as blocks complete, in
  // 32 KiB pieces. The first failure is returned, and every later call returns it again.
  Result<> write(std::string_view bytes);

  // Compresses what is left, then writes the rest of the output and the trailer.
  Result<> finish();

  // The writer's threads, or null with one thread. A caller that produces its text in parallel
  // can run that work here, so text and compression share the same threads; `write` may then be
  // called from any of them, one call at a time.
  ThreadPool* pool();

 private:
  struct State;
  explicit GzipWriter(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace platform

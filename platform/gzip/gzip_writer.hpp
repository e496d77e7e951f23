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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/pool/ordered_pipeline.hpp"
#include "platform/pool/thread_pool.hpp"

namespace platform {

class GzipWriter {
 public:
  static constexpr std::array<unsigned char, 10> kHeader = {0x1f, 0x8b, 0x08, 0x00, 0x00,
                                                            0x00, 0x00, 0x00, 0x00, 0xff};
  // Bytes of text per independently compressed block.
  static constexpr std::size_t kBlockSize = 256 * 1024;

  // Writes to `fd`, which stays owned by the caller and must outlive the writer.
  explicit GzipWriter(int fd);

  // Takes `bytes` of text; the blocks it completes are compressed on the calling thread and
  // written to the file, in 32 KiB pieces. The first failure to write is returned, and every
  // later call returns it again.
  Result<> write(std::string_view bytes);

  // Compresses what is left, then writes the rest of the output and the trailer.
  Result<> finish();

  // The same after taking the texts 0 .. n-1 in order, as write() would, each made by text(i) ->
  // Result<std::string> on the pool's threads: one pipeline makes the texts, cuts them into
  // blocks in order, compresses the blocks (the last one with them) on the pool's threads and
  // writes them in order, with at most `max_in_flight` texts in work at once.
  template <class Text>
  Result<> finish(ThreadPool& pool, std::size_t n, std::size_t max_in_flight, Text&& text) {
    if (error_) return failed();
    if (n == 0) return finish();
    std::size_t cut_texts = 0;
    auto written = run_ordered_indexes(
        pool, n, max_in_flight, std::forward<Text>(text),
        [&](std::string&& made) -> Result<Blocks> {
          Blocks blocks = cut(made);
          if (++cut_texts == n) seal(true, blocks);
          return blocks;
        },
        [&](Blocks&& blocks) -> Result<Blocks> {
          pool.for_each_index(blocks.size(), [&](std::size_t i) { compress(blocks[i]); });
          return std::move(blocks);
        },
        [this](Blocks&& blocks) { return put(blocks); });
    if (!written) return written;
    return write_trailer();
  }

 private:
  // One block of text and, once compressed, its piece of the DEFLATE stream.
  struct Block {
    std::vector<unsigned char> dictionary;  // the text's last 32 KiB before this block
    std::vector<unsigned char> input;
    bool last = false;  // ends the DEFLATE stream instead of a byte-aligned flush
    std::vector<unsigned char> output;
    std::uint32_t crc = 0;
    bool ok = false;
  };
  using Blocks = std::vector<Block>;

  // The three steps of writing, in the order of the text: cut() takes text and gives the blocks
  // it completes; compress() may run on any thread, on several blocks at once; put() writes the
  // blocks in the order cut() gave them.
  Blocks cut(std::string_view bytes);
  static void compress(Block& block);
  Result<> put(const Blocks& blocks);

  // Ends the filling block (as the last one with `last`) and moves it to `sealed`.
  void seal(bool last, Blocks& sealed);
  Result<> write_trailer();
  Result<> keep(Result<> result);
  Result<> failed() const { return fail(*error_); }

  int fd_;
  Block filling_;
  bool header_written_ = false;
  std::uint32_t crc_;
  std::uint64_t length_ = 0;
  std::optional<Error> error_;
  bool finished_ = false;
};

}  // namespace platform

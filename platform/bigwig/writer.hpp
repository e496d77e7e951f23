// Writing a bigWig file from a stream of bedGraph lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bigwig/bedgraph_line.hpp"
#include "platform/bigwig/write_error.hpp"
#include "platform/container/text_map.hpp"
#include "platform/fs/line_reader.hpp"
#include "platform/pool/thread_pool.hpp"

namespace platform::bigwig {

// Chromosome name to length in bases.
using ChromSizes = TextMap<std::uint32_t>;

struct WriterSettings {
  bool compress = true;                   // zlib streams at level 6
  std::uint32_t items_per_slot = 1024;    // items per data section and records per zoom block
  std::uint32_t block_size = 256;         // children per R-tree node
  std::uint32_t initial_zoom_size = 160;  // bases of the first zoom candidate; later ones x4
  std::uint32_t max_zooms = 10;
  std::vector<std::uint32_t> zoom_sizes;  // explicit zoom candidates; empty: derived as above
  std::size_t queue_bound = 100;          // blocks' worth of items and records in work at a time
};

// Where the writer takes its lines from. It is called on whichever thread of the writer's pool
// makes the next batch, one call at a time.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line end; false at the end of the input.
  virtual Result<bool> next(std::string& line) = 0;
  // Whether the lines may hold header lines, which are then skipped.
  virtual HeaderLines header_lines() const { return HeaderLines::skipped; }
};

class LineReaderSource final : public LineSource {
 public:
  explicit LineReaderSource(LineReader& reader, HeaderLines header_lines = HeaderLines::skipped)
      : reader_(reader), header_lines_(header_lines) {}
  Result<bool> next(std::string& line) override { return reader_.next(line); }
  HeaderLines header_lines() const override { return header_lines_; }

 private:
  LineReader& reader_;
  HeaderLines header_lines_;
};

// Builds a complete bigWig file (header, chromosome tree, data sections, index, zoom levels,
// total summary) in an opened output file.
//
// Input rules: each line is "chrom start end value" (tabs or spaces; the value read as a 32-bit
// float); the lines of one chromosome come together, chromosomes in strictly increasing byte
// order of their names, every chromosome in the size map, each chromosome's items ascending and
// not overlapping, start < end <= chromosome length. Empty lines are skipped, and so are '#',
// "track" and "browser" lines where the source may hold header lines. A source without any item
// fails with "Input bedGraph is empty.".
//
// The file lists only the chromosomes that have data, numbered in name order. Blocks are encoded
// and compressed on the pool's threads while the lines are read; they are written in input
// order, so the bytes do not depend on scheduling or on the pool's size.
class Writer {
 public:
  // Writes to `fd`, which must stand at offset 0 (the header is filled in there at the end); the
  // descriptor stays the caller's, who closes it.
  Writer(int fd, WriterSettings settings);

  // Writes the file with the pool's threads. On failure the file keeps what was written.
  WriteResult<> write(const ChromSizes& sizes, LineSource& lines, ThreadPool& pool) &&;

 private:
  int fd_;
  WriterSettings settings_;
};

}  // namespace platform::bigwig

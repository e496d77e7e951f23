// The work item of the counting pool: one chunk's reads filtered, turned into fragments and
// counted per bin, then written as the chunk's bedGraph text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "blacklist.hpp"
#include "chunk.hpp"
#include "cli.hpp"
#include "platform/error/error.hpp"

namespace velkin {

// Reads that lie this far outside a chunk are still examined: their extension may reach into it.
inline constexpr std::uint32_t MIN_QUERY_PAD = 1000;

// A bin size of 0 leaves no bins to count into.
inline constexpr std::string_view kBinSizeZero = "--binSize must be at least 1";

// What every chunk task reads and nothing writes while the pool runs. Each task holds its own
// reference to the path, the options and the blacklist.
struct CountShared {
  std::shared_ptr<const std::string> bam_path;
  std::shared_ptr<const Cli> cli;
  std::shared_ptr<const Blacklist> blacklist;
  double scale_factor = 1.0;
};

// The records examined for a chunk: [start - pad, end + pad) within the reference.
struct QueryWindow {
  std::int64_t start = 0;
  std::int64_t end = 0;
};
QueryWindow query_window(const Chunk& chunk, const Cli& cli);

// Opens its own reader on the BAM file and index, counts the chunk and returns its text. A chunk
// whose reference or query the index cannot resolve yields an empty text, not an error.
platform::Result<ChunkResult> count_chunk(const Chunk& chunk, const CountShared& shared);

}  // namespace velkin

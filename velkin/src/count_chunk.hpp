// The work item of the counting pool: one chunk's reads filtered, turned into fragments and
// counted per bin, then written as the chunk's bedGraph text. Each pool thread reads through its
// own workspace, so no reader or buffer is shared between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bam_input.hpp"
#include "blacklist.hpp"
#include "chunk.hpp"
#include "chunk_text.hpp"
#include "cli.hpp"
#include "platform/error/error.hpp"

namespace velkin {

// Reads that lie this far outside a chunk are still examined without --extendReads; with it, as
// far as the extension or a pair's template (MAX_PAIR_TLEN) reaches, whichever is longer.
inline constexpr std::uint32_t MIN_QUERY_PAD = 1000;

// A bin size of 0 leaves no bins to count into.
inline constexpr std::string_view kBinSizeZero = "--binSize must be at least 1";

// What every chunk task reads and nothing writes while the pool runs, borrowed from the run. The
// BAM file is cli.bam; its index is loaded once for all threads.
struct CountShared {
  const Cli& cli;
  const BaiIndex& index;
  const Blacklist& blacklist;
  double scale_factor = 1.0;
};

// One pool thread's reader and buffers. The BAM file is opened on the thread's first chunk and
// serves all its later ones: opening it and loading its header and index once per chunk would
// make a run over many references quadratic in their number. The bin counts keep their memory
// from chunk to chunk, and the number texts of the run's values serve all its chunks.
struct alignas(64) CountWorkspace {
  std::optional<IndexedBam> bam;
  BamRecord record;
  std::vector<float> counts;
  std::optional<ValueTexts> value_texts;
};

// The records examined for a chunk: [start - pad, end + pad) within the reference.
struct QueryWindow {
  std::int64_t start = 0;
  std::int64_t end = 0;
};
QueryWindow query_window(const Chunk& chunk, const Cli& cli);

// Counts the chunk with the workspace's reader, opening it first when the workspace has none, and
// returns the chunk's text. A failure to open is the chunk's error, without context. A chunk
// whose reference or query the index cannot resolve yields an empty text, not an error.
platform::Result<ChunkResult> count_chunk(const Chunk& chunk, const CountShared& shared,
                                          CountWorkspace& workspace);

}  // namespace velkin

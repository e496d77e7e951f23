// Counting one chunk: its reads filtered, turned into fragments and counted per bin. Each pool
// thread reads through its own workspace, so no reader or buffer is shared between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"
#include "velkin/src/cli.hpp"
#include "velkin/src/count/chunk.hpp"
#include "velkin/src/input/bam_input.hpp"
#include "velkin/src/input/blacklist.hpp"

namespace velkin {

// Reads that lie this far outside a chunk are still examined without --extendReads; with it, as
// far as the extension or a pair's template (MAX_PAIR_TLEN) reaches, whichever is longer.
inline constexpr std::uint32_t MIN_QUERY_PAD = 1000;

// What every chunk task reads and nothing writes while the pool runs, borrowed from the run. The
// BAM file is cli.bam; its index is loaded once for all threads.
struct CountShared {
  const Cli& cli;
  const BaiIndex& index;
  const Blacklist& blacklist;
};

// One pool thread's reader and buffers. The BAM file is opened on the thread's first chunk and
// serves all its later ones: opening it and loading its header and index once per chunk would
// make a run over many references quadratic in their number. The bin counts keep their memory
// from chunk to chunk.
struct CountWorkspace {
  std::optional<IndexedBam> bam;
  BamRecord record;
  std::vector<float> counts;
};

// The records examined for a chunk: [start - pad, end + pad) within the reference.
struct QueryWindow {
  std::int64_t start = 0;
  std::int64_t end = 0;
};
QueryWindow query_window(const Chunk& chunk, const Cli& cli);

// Counts the chunk with the workspace's reader, opening it first when the workspace has none, and
// returns its per-bin counts, held in the workspace until the next call: bin i covers
// [start + i * bin_size, min(end, start + (i + 1) * bin_size)). The bin size is at least 1 (the
// run refuses 0 before planning). A failure to open is the chunk's error, without context. A
// chunk whose window the index cannot query yields no counts at all, not an error.
platform::Result<std::span<const float>> count_chunk(const Chunk& chunk, const CountShared& shared,
                                                     CountWorkspace& workspace);

}  // namespace velkin

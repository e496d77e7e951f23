// Counting one chunk: its reads filtered, turned into fragments and counted per bin. Each pool
// thread reads through its own workspace, so no reader or buffer is shared between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/error/error.hpp"
#include "velkin/src/count/chunk.hpp"
#include "velkin/src/count/fragment.hpp"
#include "velkin/src/input/bai_index.hpp"
#include "velkin/src/input/blacklist.hpp"
#include "velkin/src/input/indexed_bam.hpp"

namespace velkin {

// Which reads count, tested in this order after the unmapped ones are left out.
struct ReadFilters {
  std::uint8_t min_mapping_quality = 0;   // 255 (unknown) counts as 0 against a minimum
  std::uint16_t sam_flag_include = 0;     // every one of these flags set
  std::uint16_t sam_flag_exclude = 0;     // none of these flags set
  std::uint32_t min_fragment_length = 0;  // |tlen| at least this
  std::uint32_t max_fragment_length = 0;  // |tlen| at most this; 0 for no maximum
  bool ignore_duplicates = false;  // of reads of equal keys at one start, only the first counts
};

struct CountSettings {
  std::uint32_t bin_size = 50;  // at least 1: the run refuses 0 before planning
  ReadFilters filters;
  FragmentShape fragment;
};

// What every chunk task reads and nothing writes while the pool runs, borrowed from the run. The
// index is loaded once for all threads.
struct CountShared {
  const std::string& bam_path;
  const BaiIndex& index;
  const Blacklist& blacklist;
  const CountSettings& settings;
};

// One pool thread's reader and counts. The BAM file is opened on the thread's first chunk and
// serves all its later ones: opening it and loading its header and index once per chunk would
// make a run over many references quadratic in their number. The bin counts keep their memory
// from chunk to chunk.
struct CountWorkspace {
  std::optional<IndexedBam> bam;
  std::vector<float> counts;
};

// Counts the chunk with the workspace's reader, opening it first when the workspace has none, and
// returns its per-bin counts, held in the workspace until the next call: bin i covers
// [start + i * bin_size, min(end, start + (i + 1) * bin_size)). Reads are examined as far outside
// the chunk as a fragment of one can reach into it. A failure to open is the chunk's error,
// without context. A chunk whose window the index cannot query yields no counts at all, not an
// error.
platform::Result<std::span<const float>> count_chunk(const Chunk& chunk, const CountShared& shared,
                                                     CountWorkspace& workspace);

}  // namespace velkin

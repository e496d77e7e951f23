// Rows of the matrix: one per region, computed in parallel, then gathered by group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bed_reader.hpp"
#include "binning.hpp"
#include "matrix/score_matrix.hpp"
#include "params.hpp"
#include "platform/bigwig/reader.hpp"
#include "platform/pool/thread_pool.hpp"
#include "region/zones.hpp"
#include "score_files.hpp"

namespace orsimo {

// Working space of the sampling, reused from row to row so that the hot path does not allocate
// once the buffers have grown.
struct SampleBuffers {
  std::vector<Zone> zones;   // the zones clipped for one score file
  std::vector<float> bases;  // per-base values of all zones of the region
  BinScratch scratch;
};

// What one pool thread owns while rows are computed: its own reader of every score file (a
// reader's values query must not be shared) and its buffers. Aligned so that neighbouring
// threads' workspaces do not share a cache line.
struct alignas(64) RowWorkspace {
  // One slot per score file; empty when the file could not be opened by this thread, which is
  // then not retried.
  std::vector<std::optional<platform::bigwig::Reader>> readers;
  SampleBuffers buffers;
  std::vector<float> segment;  // bin values of one score file
};

// A chromosome as a score file spells it, with its length.
struct ChromMatch {
  std::string_view name;
  std::uint32_t length = 0;
};

// The other common spelling of a chromosome name: chr1 <-> 1, chrM <-> MT.
std::string chrom_alias(std::string_view name);

// Looks `name` up, then its alternative name; the first one the table holds decides.
std::optional<ChromMatch> find_chrom_length(const ChromLengths& chrom_lengths,
                                            std::string_view name);

// The chromosome of a region as a score file knows it: the name itself, else its alternative, else
// the alternative of that (chrMT -> MT -> chrM); nothing when the file has none of them.
std::optional<ChromMatch> resolve_chrom(const ChromLengths& chrom_lengths, std::string_view name);

// The bin values of `zones` from one score file into `out`: the zones' bins after clipping at the
// chromosome end (which can be more or fewer than k), or k NaN values for a chromosome the file
// lacks. Never fails: what cannot be read is NaN.
void sample_segment(platform::bigwig::Reader& reader, const ScoreFile& score_file,
                    std::string_view chrom, std::span<const Zone> zones, const Params& params,
                    std::int64_t k, SampleBuffers& buffers, std::vector<float>& out);

// Missing values as zero, the row thresholds (nothing when the row is removed), the scale.
std::optional<std::vector<float>> finish_row(std::vector<float> row, const Params& params);

// The row of one region: k values per score file in transcript direction, finished.
RowResult compute_row(const Region& region, std::size_t region_index, const Params& params,
                      std::span<const ScoreFile> score_files, std::span<const std::string> paths,
                      std::int64_t k, RowWorkspace& workspace);

// Computes the row of every region on the pool; element i is the row of region i.
std::vector<RowResult> compute_rows(platform::ThreadPool& pool, const std::vector<Region>& regions,
                                    const Params& params, const std::vector<ScoreFile>& score_files,
                                    const std::vector<std::string>& paths, std::int64_t k);

// Keeps the rows no threshold removed, ordered by group, in one matrix; writes the progress line.
ScoreMatrix collect_rows(std::vector<RowResult> rows, const std::vector<Region>& regions,
                         const std::vector<std::string>& groups, std::size_t cols,
                         const Params& params);

}  // namespace orsimo

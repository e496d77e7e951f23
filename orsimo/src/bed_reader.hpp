// Region files: BED (with BED12 blocks under --metagene) and GTF/GFF transcripts, with their
// groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/container/insertion_ordered_map.hpp"
#include "platform/error/error.hpp"
#include "platform/text/parse_number.hpp"

namespace orsimo {

// A half-open, 0-based genomic interval.
struct Interval {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool operator==(const Interval&) const = default;
};

// One input region, one matrix row.
struct Region {
  std::string chrom;
  std::vector<Interval> blocks;  // never empty
  std::string name;
  std::string score;
  std::size_t group = 0;  // index into the group labels
  char strand = '.';      // '+', '-' or '.'
  bool operator==(const Region&) const = default;
};

struct RegionList {
  std::vector<Region> regions;
  std::vector<std::string> groups;
};

enum class RegionFileKind { Bed, Gtf };

// True when the path's extension, ASCII-lowercased, is gtf, gff or gff3.
bool is_gtf_path(std::string_view path);

// Reads every region file in order with the reader of `kind`; the first error ends the reading.
platform::Result<RegionList> read_regions(const std::vector<std::string>& paths,
                                          RegionFileKind kind, bool metagene);

// One BED file, appended to `out`. `single_file` tells whether it is the run's only region file.
platform::Result<> read_bed_file(const std::string& path, bool single_file, bool metagene,
                                 RegionList& out);

// One GTF/GFF file: one region per transcript with exons, appended to `out`.
platform::Result<> read_gtf_file(const std::string& path, bool single_file, RegionList& out);

// A transcript being gathered from GTF lines; uninitialised while `chrom` is empty.
struct Transcript {
  std::string chrom;
  std::string name;
  std::vector<Interval> exons;  // line order until flushed
  std::string score;
  std::size_t group = 0;
  char strand = '.';
};

// Transcripts by transcript_id, in the order their ids were first seen.
using TranscriptMap = platform::InsertionOrderedMap<Transcript>;

// Moves every transcript with exons into `regions` (exons sorted by start, stably) and empties the
// map.
void flush_transcripts(TranscriptMap& transcripts, std::vector<Region>& regions);

// BED12 blocks: (chrom_start + starts[i], chrom_start + starts[i] + sizes[i]) in list order.
// `sizes` and `starts` have the same length.
std::vector<Interval> block_intervals(std::span<const std::int64_t> sizes,
                                      std::span<const std::int64_t> starts,
                                      std::int64_t chrom_start);

// Position in a comma-separated integer list (trailing commas already removed).
struct IntListCursor {
  std::string_view rest;
  bool done = false;
};

// The next piece of the list, trimmed and parsed; nothing when the list is done. A piece that
// fails ends the list, so its failure is the last item.
std::optional<platform::Parsed<std::int64_t>> next_int_list_item(IntListCursor& cursor);

// A field-by-field copy.
inline Region clone_region(const Region& region) {
  return region;
}

}  // namespace orsimo

// Region files: BED (with BED12 blocks under --metagene) and GTF/GFF transcripts, with their groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"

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
};

struct RegionList {
  std::vector<Region> regions;
  std::vector<std::string> groups;
};

enum class RegionFileKind { Bed, Gtf };

// True when the path's extension, ASCII-lowercased, is gtf, gff or gff3.
bool is_gtf_path(std::string_view path);

// Reads every region file in order with the reader of `kind`; the first error ends the reading.
platform::Result<RegionList> read_regions(const std::vector<std::string>& paths, RegionFileKind kind,
                                          bool metagene);

}  // namespace orsimo

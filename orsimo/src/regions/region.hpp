// The regions of a run: genomic intervals, the regions built from them (one per matrix row) and
// the region list with its group labels. Every stage after the region files works on these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace orsimo

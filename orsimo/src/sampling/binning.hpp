// The bins of one zone and the per-bin statistic of their per-base scores.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "orsimo/src/params.hpp"

namespace orsimo {

// A stretch of layout positions without stored values: bases before position 0 of the
// chromosome, which no score file holds. Only its place and length are kept, so a region that
// reaches far below 0 costs nothing for those bases.
struct Gap {
  std::uint64_t position = 0;  // its first layout position
  std::uint64_t length = 0;    // never 0
  std::uint64_t before = 0;    // positions of the gaps before it
};

// The per-base values of a region's zones laid end to end at layout positions 0, 1, ...: the
// values of the positions outside the gaps, in layout order, and the gaps, in layout order.
struct LayoutValues {
  std::vector<float> stored;
  std::vector<Gap> gaps;
  std::uint64_t size = 0;  // every layout position, stored or in a gap
  // Whether gap positions hold 0 (--missingDataAsZero) instead of a missing value.
  bool gaps_are_zero = false;

  // The index in `stored` of layout position p, or of the first stored position after p when p
  // lies in a gap; stored.size() at the end. p <= size.
  std::uint64_t stored_index(std::uint64_t p) const;
};

// A bin whose layout positions include zeros of a gap: its index and positions [first, last).
struct WalkedBin {
  std::size_t index = 0;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// Reusable working space, so that binning allocates nothing once it has grown.
struct BinScratch {
  std::vector<std::uint64_t> starts;  // per bin: first index in the stored values
  std::vector<std::uint64_t> ends;    // per bin: one past its last index
  std::vector<float> values;          // the median's numbers of one bin
  std::vector<float> merge;           // the median's merge buffer
  std::vector<WalkedBin> walked;      // the bins taken position by position
};

// Writes the first out.size() (at most `bins`) of the `bins` values of the zone at layout
// position `offset`, of `length` positions, into `out`. Edge i of the zone is the integer part of
// offset + (length / bins) * i, in 64-bit floats, the product rounded before the addition so that
// every build places the edges alike. (A zone reaching past layout position 2^53, where 64-bit
// floats no longer hold every position, takes offset + the integer part of (length / bins) * i;
// an edge is at most 2^64 - 1.) Each bin's statistic is taken over its values that are not NaN,
// gap positions counting as 0 when `gaps_are_zero`, in 32-bit arithmetic in position order (NaN
// without any value): exactly as if every gap position were stored. Every bin covers at least one
// position; a bin that starts past the end of the layout is NaN.
void bin_zone(const LayoutValues& values, std::uint64_t offset, std::uint64_t length,
              std::uint64_t bins, AverageType type, std::span<float> out, BinScratch& scratch);

}  // namespace orsimo

// The bins of one zone and the per-bin statistic of their per-base scores.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "orsimo/src/params.hpp"

namespace orsimo {

// Reusable working space, so that binning allocates nothing once it has grown.
struct BinScratch {
  std::vector<std::uint64_t> starts;  // per bin: first position in the per-base values
  std::vector<std::uint64_t> ends;    // per bin: one past its last position
  std::vector<float> values;          // the median's numbers of one bin
  std::vector<float> merge;           // the median's merge buffer
};

// Writes the `bins` values of the zone at `offset` (of `length` bases) into `out` (bins values).
// Edge i of the zone is the integer part of offset + (length / bins) * i, in 64-bit floats, the
// product rounded before the addition so that every build places the edges alike. Each bin's
// statistic is taken over its non-NaN values in 32-bit arithmetic in position order (NaN when
// every base is NaN). Every bin covers at least one base; a bin that starts past the end of
// `values` is NaN.
void bin_zone(std::span<const float> values, std::uint64_t offset, std::uint64_t length,
              std::uint64_t bins, AverageType type, std::span<float> out, BinScratch& scratch);

}  // namespace orsimo

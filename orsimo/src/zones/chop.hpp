// Clipping a region's zones at the end of the chromosome of one score file.
#pragma once

#include <cstdint>
#include <vector>

#include "orsimo/src/zones/zones.hpp"

namespace orsimo {

// Drops the parts of every zone at or past `chrom_length` and empty intervals. A zone that lost
// bases at the end gets one bin per `bin_size` bases of what is left of it, counted up to
// 2^64 - 1 (a body that crosses the end is no longer scaled); the bins of every other zone stay.
// Starts below 0 are kept: those bases read as missing values.
void clip_zones(std::vector<Zone>& zones, std::uint32_t chrom_length, std::uint64_t bin_size);

}  // namespace orsimo

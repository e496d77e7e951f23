// Reading the per-base scores of one zone interval from a score file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "orsimo/src/regions/region.hpp"
#include "platform/bigwig/reader.hpp"

namespace orsimo {

// Writes the score of every base of `interval` (start < end <= chrom_length) into `out`, which
// holds end - start values: NaN where the file has no data and for bases before position 0. A
// query that fails leaves the whole interval NaN: one damaged block must not end the run.
void read_interval(platform::bigwig::Reader& reader, std::string_view chrom,
                   std::uint32_t chrom_length, Interval interval, std::span<float> out);

}  // namespace orsimo

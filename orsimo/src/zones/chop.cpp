/*
 * Clips zones at a chromosome end in place; only zones that lost bases there get their bins
 * recounted.
 */
#include "orsimo/src/zones/chop.hpp"

#include "orsimo/src/regions/coordinates.hpp"

namespace orsimo {
namespace {

// Returns true when the zone lost bases at the chromosome end.
bool clip_zone(Zone& zone, std::int64_t chrom_length) {
  bool cut = false;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < zone.intervals.size(); ++i) {
    Interval iv = zone.intervals[i];
    if (iv.start >= chrom_length) {
      cut = true;
      continue;
    }
    if (iv.end > chrom_length) {
      iv.end = chrom_length;
      cut = true;
    } else if (iv.end <= iv.start) {
      continue;
    }
    zone.intervals[kept++] = iv;
  }
  zone.intervals.resize(kept);
  return cut;
}

}  // namespace

void clip_zones(std::vector<Zone>& zones, std::uint32_t chrom_length, std::uint64_t bin_size) {
  const auto length = static_cast<std::int64_t>(chrom_length);
  for (Zone& zone : zones) {
    if (!clip_zone(zone, length)) continue;
    std::uint64_t bases = 0;
    for (const Interval& iv : zone.intervals)
      bases = add_counts(bases, base_count(iv.start, iv.end));
    // E.g. [90, 120) clipped at 100 with bin size 10 keeps [90, 100) and 1 bin.
    zone.bins = bases / bin_size;
  }
}

}  // namespace orsimo

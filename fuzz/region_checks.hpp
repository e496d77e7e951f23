// Checks on the regions a region file gave, and the consumers that take them next: the blacklist
// filter, the zone layouts of both subcommands (also with flanks and bins at the edge of the
// 64-bit range) and their clipping at a chromosome end.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "fuzz_support.hpp"
#include "orsimo/src/params.hpp"
#include "orsimo/src/regions/blacklist.hpp"
#include "orsimo/src/regions/region.hpp"
#include "orsimo/src/zones/chop.hpp"
#include "orsimo/src/zones/zones.hpp"

namespace fuzz {

// Fixed layout parameters for the checks. Only the no-reference-point case fills the scale-regions
// fields; the others keep what Params starts with.
inline orsimo::Params layout_params(std::optional<orsimo::RefPoint> reference_point) {
  orsimo::Params params;
  params.upstream = 500;
  params.downstream = 1500;
  params.bin_size = 10;
  params.reference_point = reference_point;
  if (!reference_point) {  // scale-regions: a scaled body between unscaled ends
    params.body = 1000;
    params.unscaled_5_prime = 20;
    params.unscaled_3_prime = 30;
  }
  return params;
}

// Rejects any region that breaks the reader's rules. Each region then goes through every parameter
// set, the clipping at a 5000-base end and a fixed blacklist filter.
inline void check_regions(const orsimo::RegionList& list) {
  for (const orsimo::Region& region : list.regions) {
    if (region.blocks.empty()) violated("a region without blocks");
    if (region.group >= list.groups.size()) violated("a group index past the labels");
    if (region.strand != '+' && region.strand != '-' && region.strand != '.') {
      violated("a strand other than '+', '-' or '.'");
    }
  }
  // Static, so the seven parameter sets are built once for all fuzz runs. They cover each
  // reference point, scale-regions, nan_after_end and two extreme sizes.
  static const orsimo::Params params[] = {layout_params(orsimo::RefPoint::Tss),
                                          layout_params(orsimo::RefPoint::Tes),
                                          layout_params(orsimo::RefPoint::Center),
                                          layout_params(std::nullopt),
                                          [] {
                                            orsimo::Params p =
                                                layout_params(orsimo::RefPoint::Center);
                                            p.nan_after_end = true;
                                            return p;
                                          }(),
                                          [] {  // flanks of 2^63 - 1 bases in all, one base per bin
                                            orsimo::Params p = layout_params(orsimo::RefPoint::Tes);
                                            // 2^62 plus 2^62 - 1 is exactly the largest int64.
                                            // With one base per bin, the bin count reaches that
                                            // size too.
                                            p.upstream = std::uint64_t{1} << 62;
                                            p.downstream = (std::uint64_t{1} << 62) - 1;
                                            p.bin_size = 1;
                                            return p;
                                          }(),
                                          [] {  // a bin wider than any length
                                            orsimo::Params p = layout_params(std::nullopt);
                                            p.bin_size = std::numeric_limits<std::uint64_t>::max();
                                            return p;
                                          }()};
  std::vector<orsimo::Zone> clipped;
  for (const orsimo::Region& region : list.regions) {
    for (const orsimo::Params& p : params) {
      const auto layout = orsimo::build_zone_layout(region, p);
      // A layout may come back as an error for some region and parameters. Only layouts that were
      // built are checked.
      if (!layout) continue;
      // A reference-point layout must give exactly 2 zones, and scale-regions must give 5.
      const std::size_t expected_zones = p.reference_point ? 2 : 5;
      if (layout->zones.size() != expected_zones) violated("zone count");
      // Clipping is given a copy, held in one vector that is reused for every region and parameter
      // set.
      clipped = layout->zones;
      // 5000 is the chromosome length. Every clipped interval must lie within [0, 5000) and be
      // non-empty.
      orsimo::clip_zones(clipped, 5000, p.bin_size);
      for (const orsimo::Zone& zone : clipped) {
        for (const orsimo::Interval& iv : zone.intervals) {
          if (iv.start >= 5000 || iv.end > 5000 || iv.end <= iv.start) {
            violated("a clipped interval past the chromosome end or empty");
          }
        }
      }
    }
  }
  orsimo::Blacklist blacklist;
  // chr1 holds two separate intervals and "2" holds one, so regions under either naming style can
  // be dropped.
  blacklist["chr1"] = {{100, 200}, {1000, 5000}};
  blacklist["2"] = {{0, 1}};
  const auto kept = orsimo::filter_blacklisted(list.regions, blacklist);
  // The filter may only remove regions, so its output can be no larger than its input.
  if (kept.size() > list.regions.size()) violated("the filter added regions");
}

}  // namespace fuzz

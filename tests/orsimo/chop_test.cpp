/*
 * Tests clip_zones, which cuts each zone's intervals at the chromosome end and, for a zone it
 * cuts, sets the bins to the kept bases divided by the bin size, truncating. The table uses a
 * 1000-base chromosome and 10-base bins, so 900-1500 keeps 900-1000 and gets 10 bins. Zones that
 * are not cut keep their bin count, even when an empty interval inside is dropped.
 */
#include "orsimo/src/zones/chop.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace orsimo {
namespace {

using Intervals = std::vector<Interval>;
// The lowest int64_t, -2^63, so interval lengths exceed what signed arithmetic can hold.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// From kMin to 1000 is 2^63 + 1000 bases, giving 2^63 / 10 + 100 bins. Two such intervals would
// exceed 2^64 - 1 bases, and the count stops there, giving (2^64 - 1) / 10.
TEST(ClipZones, TableOfCases) {
  struct Case {
    const char* what;
    Zone zone;
    Intervals intervals;
    std::uint64_t bins;
  };
  // Chromosome length 1000, bin size 10.
  const std::vector<Case> cases = {
      {"inside stays", {{{100, 200}}, 7}, {{100, 200}}, 7},
      {"crossing the end is cut and re-binned", {{{900, 1500}}, 150}, {{900, 1000}}, 10},
      {"past the end is dropped and re-binned", {{{1000, 1500}}, 50}, {}, 0},
      {"before zero is kept whole", {{{-30, 70}}, 10}, {{-30, 70}}, 10},
      {"wholly before zero is kept", {{{-50, 0}}, 5}, {{-50, 0}}, 5},
      {"empty inside is dropped, bins stay", {{{100, 200}, {300, 300}}, 3}, {{100, 200}}, 3},
      {"empty past the end counts as cut", {{{100, 200}, {1200, 1200}}, 3}, {{100, 200}}, 10},
      {"body across the end loses its scaling",
       {{{500, 600}, {950, 1005}}, 100},
       {{500, 600}, {950, 1000}},
       15},
      {"truncating division", {{{995, 1010}}, 1}, {{995, 1000}}, 0},
      {"from -2^63 across the end: 2^63 + 1000 bases",
       {{{kMin, 2000}}, 3},
       {{kMin, 1000}},
       (std::uint64_t{1} << 63) / 10 + 100},
      {"two intervals from -2^63 count at most 2^64 - 1 bases",
       {{{kMin, 0}, {kMin, 1500}}, 3},
       {{kMin, 0}, {kMin, 1000}},
       std::numeric_limits<std::uint64_t>::max() / 10},
  };
  for (const Case& c : cases) {
    std::vector<Zone> zones = {c.zone};
    // Each case is clipped on its own with chromosome length 1000 and bin size 10.
    clip_zones(zones, 1000, 10);
    EXPECT_EQ(zones[0].intervals, c.intervals) << c.what;
    EXPECT_EQ(zones[0].bins, c.bins) << c.what;
  }
}

// The chromosome ends 1234 bases past the body, so the flank keeps 1234 bases and gets 123 bins by
// truncation. The body lies inside the chromosome and keeps its 100 bins.
TEST(ClipZones, DownstreamFlankAtTheChromosomeEnd) {
  const std::int64_t end = 5000;
  std::vector<Zone> zones = {{{{4000, end}}, 100}, {{{end, end + 1500}}, 150}};
  clip_zones(zones, static_cast<std::uint32_t>(end + 1234), 10);
  EXPECT_EQ(zones[0].bins, 100u);
  EXPECT_EQ(zones[1].intervals, (Intervals{{end, end + 1234}}));
  EXPECT_EQ(zones[1].bins, 123u);
}

}  // namespace
}  // namespace orsimo

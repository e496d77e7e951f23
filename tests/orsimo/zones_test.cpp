/*
 * Checks split_blocks, which cuts a head and a tail of given lengths from a block list, and
 * build_zone_layout, which turns a region's blocks into zones of genomic intervals with a bin
 * count each. Scaled layouts with a body give five zones in genomic order, and no layout when the
 * body is under one bin. Point layouts around the start, end or centre give two zones. An optional
 * flag turns flank bases outside the region into leading or trailing NaN columns. Coordinates may
 * go below zero and reach the ends of the 64-bit range.
 */
#include "orsimo/src/zones/zones.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "../common/orsimo_params.hpp"

namespace orsimo {
namespace {

using test_support::point_params;
using test_support::scaled_params;
using Intervals = std::vector<Interval>;

Region region_of(Intervals blocks, char strand = '+') {
  Region region;
  region.chrom = "chr1";
  region.blocks = std::move(blocks);
  region.strand = strand;
  return region;
}

struct ExpectedZone {
  Intervals intervals;
  std::uint64_t bins;
};

// Leading and trailing NaN column counts default to zero, so most calls check only the zones.
void expect_layout(const std::optional<ZoneLayout>& layout, const std::vector<ExpectedZone>& zones,
                   std::int64_t leading = 0, std::int64_t trailing = 0) {
  ASSERT_TRUE(layout.has_value());
  ASSERT_EQ(layout->zones.size(), zones.size());
  for (std::size_t i = 0; i < zones.size(); ++i) {
    EXPECT_EQ(layout->zones[i].intervals, zones[i].intervals) << "zone " << i;
    EXPECT_EQ(layout->zones[i].bins, zones[i].bins) << "zone " << i;
  }
  EXPECT_EQ(layout->leading_nan, leading);
  EXPECT_EQ(layout->trailing_nan, trailing);
}

TEST(SplitBlocks, HeadAndTailAcrossBlocks) {
  // The head of 150 takes block one whole and 50 bases of block two, the tail of 30 takes [270,
  // 300), and the middle keeps what is left.
  const BlockSplit split = split_blocks(Intervals{{0, 100}, {200, 300}}, 150, 30);
  EXPECT_EQ(split.head, (Intervals{{0, 100}, {200, 250}}));
  EXPECT_EQ(split.middle, (Intervals{{250, 270}}));
  EXPECT_EQ(split.tail, (Intervals{{270, 300}}));
  EXPECT_EQ(split.head_missing, 0);
  EXPECT_EQ(split.tail_missing, 0);
}

TEST(SplitBlocks, HeadTakesTheBasesFirst) {
  // A single block of 100 goes wholly to the head, leaving the tail 10 bases short.
  BlockSplit split = split_blocks(Intervals{{0, 100}}, 100, 10);
  EXPECT_EQ(split.head, (Intervals{{0, 100}}));
  EXPECT_TRUE(split.middle.empty());
  EXPECT_TRUE(split.tail.empty());
  EXPECT_EQ(split.head_missing, 0);
  EXPECT_EQ(split.tail_missing, 10);

  // A head of 120 from 100 bases is 20 short, and the tail is still 10 short.
  split = split_blocks(Intervals{{0, 100}}, 120, 10);
  EXPECT_EQ(split.head_missing, 20);
  EXPECT_EQ(split.tail_missing, 10);
}

TEST(SplitBlocks, TailInGenomicOrderAndNothingRequested) {
  // The tail of 80 takes all 50 bases of the last block and 30 from the one before, listed in
  // genomic order.
  BlockSplit split = split_blocks(Intervals{{0, 100}, {200, 300}, {400, 450}}, 0, 80);
  EXPECT_TRUE(split.head.empty());
  EXPECT_EQ(split.tail, (Intervals{{270, 300}, {400, 450}}));
  EXPECT_EQ(split.middle, (Intervals{{0, 100}, {200, 270}}));

  split = split_blocks(Intervals{{0, 100}}, 0, 0);
  EXPECT_EQ(split.middle, (Intervals{{0, 100}}));
  EXPECT_EQ(split.head_missing, 0);
  EXPECT_EQ(split.tail_missing, 0);
}

TEST(SplitBlocks, BlockOfExactlyTheWantedLengthIsTakenWhole) {
  const BlockSplit split = split_blocks(Intervals{{0, 100}, {200, 300}}, 100, 100);
  EXPECT_EQ(split.head, (Intervals{{0, 100}}));
  EXPECT_EQ(split.tail, (Intervals{{200, 300}}));
  EXPECT_TRUE(split.middle.empty());
}

TEST(ScaledLayout, PlusStrandWithoutUnscaledEnds) {
  // The body zone spans all 4000 bases yet gets 100 bins, the third argument 1000 divided by the
  // bin size 10, while the empty unscaled zones get none.
  expect_layout(
      build_zone_layout(region_of({{1000, 5000}}), scaled_params(500, 500, 1000, 0, 0, 10)),
      {{{{500, 1000}}, 50}, {{}, 0}, {{{1000, 5000}}, 100}, {{}, 0}, {{{5000, 5500}}, 50}});
}

TEST(ScaledLayout, MinusStrandSwapsFlanksAndUnscaledEnds) {
  // On the minus strand the 200-base flank and the 50-base unscaled end come first in genomic
  // order, then the body of 500 / 10 = 50 bins, then the 30-base end and the 100-base flank.
  expect_layout(
      build_zone_layout(region_of({{1000, 2000}}, '-'), scaled_params(100, 200, 500, 30, 50, 10)),
      {{{{800, 1000}}, 20},
       {{{1000, 1050}}, 5},
       {{{1050, 1970}}, 50},
       {{{1970, 2000}}, 3},
       {{{2000, 2100}}, 10}});
}

TEST(ScaledLayout, BodyShorterThanOneBinHasNoLayout) {
  const Params params = scaled_params(100, 100, 1000, 20, 30, 10);
  // 59 bases minus the 20 and 30 unscaled ends leave 9, under one bin; 60 bases leave exactly one
  // bin of 10.
  EXPECT_FALSE(build_zone_layout(region_of({{1000, 1059}}), params).has_value());
  expect_layout(build_zone_layout(region_of({{1000, 1060}}), params), {{{{900, 1000}}, 10},
                                                                       {{{1000, 1020}}, 2},
                                                                       {{{1020, 1030}}, 100},
                                                                       {{{1030, 1060}}, 3},
                                                                       {{{1060, 1160}}, 10}});
}

TEST(PointLayout, TssPlusExtendsPastTheEnd) {
  const Region region = region_of({{1000, 1300}});
  // Downstream runs 1500 bases past the region end at 1300; with the last flag the zone stops at
  // 1300 with 30 bins, and the other 120 bins become trailing NaN columns.
  expect_layout(build_zone_layout(region, point_params(500, 1500, 10)),
                {{{{500, 1000}}, 50}, {{{1000, 2500}}, 150}});
  expect_layout(build_zone_layout(region, point_params(500, 1500, 10, RefPoint::Tss, true)),
                {{{{500, 1000}}, 50}, {{{1000, 1300}}, 30}}, 0, 120);
}

TEST(PointLayout, TssMinusExtendsBeforeTheStart) {
  const Region region = region_of({{1000, 1300}}, '-');
  // On the minus strand the point is 1300, and downstream runs left to -200, listed as two
  // intervals in genomic order.
  expect_layout(build_zone_layout(region, point_params(500, 1500, 10)),
                {{{{-200, 1000}, {1000, 1300}}, 150}, {{{1300, 1800}}, 50}});
  expect_layout(build_zone_layout(region, point_params(500, 1500, 10, RefPoint::Tss, true)),
                {{{{1000, 1300}}, 30}, {{{1300, 1800}}, 50}}, 120, 0);
}

TEST(PointLayout, TesMinus) {
  expect_layout(
      build_zone_layout(region_of({{1000, 2000}}, '-'), point_params(500, 1500, 10, RefPoint::Tes)),
      {{{{-500, 1000}}, 150}, {{{1000, 1500}}, 50}});
}

TEST(PointLayout, TesPlusAlongBlocks) {
  // Upstream of the end at 300 takes 100 bases of the second block and 50 of the first, 15 bins in
  // all.
  expect_layout(build_zone_layout(region_of({{0, 100}, {200, 300}}),
                                  point_params(150, 40, 10, RefPoint::Tes)),
                {{{{50, 100}, {200, 300}}, 15}, {{{300, 340}}, 4}});
}

TEST(PointLayout, NanColumnsCountWholeBinsOfTheRequestedLength) {
  // 1507 requested bases are 150 whole bins; the 302-base region holds 30 of them, so 120 become
  // NaN columns.
  expect_layout(
      build_zone_layout(region_of({{0, 302}}), point_params(0, 1507, 10, RefPoint::Tss, true)),
      {{{}, 0}, {{{0, 302}}, 30}}, 0, 120);
}

TEST(PointLayout, TssHeadAlongBlocks) {
  expect_layout(build_zone_layout(region_of({{0, 100}, {200, 300}}), point_params(0, 150, 10)),
                {{{}, 0}, {{{0, 100}, {200, 250}}, 15}});
}

TEST(PointLayout, FlankMayStartBeforeZero) {
  // A 2000-base flank from 1000 reaches -1000, with no clamping at zero.
  expect_layout(build_zone_layout(region_of({{1000, 5000}}), point_params(2000, 100, 10)),
                {{{{-1000, 1000}}, 200}, {{{1000, 1100}}, 10}});
}

TEST(PointLayout, UnstrandedAndMissingPointAreTssPlus) {
  const Params tss = point_params(500, 1500, 10);
  Params scale_zero_body = scaled_params(500, 1500, 0, 30, 40, 10);
  const auto plus = build_zone_layout(region_of({{1000, 1300}}, '+'), tss);
  const auto dot = build_zone_layout(region_of({{1000, 1300}}, '.'), tss);
  // Strand '.' with start-point settings, and a plus-strand region with scaled settings whose body
  // is 0, must both give the same two zones as the plus-strand start point.
  const auto none = build_zone_layout(region_of({{1000, 1300}}, '+'), scale_zero_body);
  ASSERT_TRUE(plus && dot && none);
  for (const auto* other : {&dot, &none}) {
    ASSERT_EQ((*other)->zones.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ((*other)->zones[i].intervals, plus->zones[i].intervals);
      EXPECT_EQ((*other)->zones[i].bins, plus->zones[i].bins);
    }
  }
}

TEST(CenterLayout, OneBlock) {
  // 1001 bases put the centre at 500, so 300 bases go each way from there.
  expect_layout(
      build_zone_layout(region_of({{0, 1001}}), point_params(300, 300, 10, RefPoint::Center)),
      {{{{200, 500}}, 30}, {{{500, 800}}, 30}});
}

TEST(CenterLayout, OneBaseRegion) {
  const Region region = region_of({{1000, 1001}});
  expect_layout(build_zone_layout(region, point_params(300, 300, 10, RefPoint::Center)),
                {{{{700, 1000}}, 30}, {{{1000, 1300}}, 30}});
  // Sides without a whole bin keep no bases and are all NaN columns.
  expect_layout(build_zone_layout(region, point_params(300, 300, 10, RefPoint::Center, true)),
                {{{}, 0}, {{}, 0}}, 30, 30);
}

// On the minus strand the 120-base side runs left from 250 through [200, 250) and [30, 100), and
// the 30-base side runs right to 280.
TEST(CenterLayout, MinusStrandAcrossBlocks) {
  // T = 300, M = 150: halves [(0,100),(200,250)] and [(250,300),(400,500)].
  expect_layout(build_zone_layout(region_of({{0, 100}, {200, 300}, {400, 500}}, '-'),
                                  point_params(30, 120, 10, RefPoint::Center)),
                {{{{30, 100}, {200, 250}}, 12}, {{{250, 280}}, 3}});
}

TEST(CenterLayout, IntervalReachingTheLengthExactlyIsTheLastKept) {
  // The blocks total 300, so the centre is base 150 of the list, reached exactly at 250 inside
  // [200, 300); each side takes 50 bases from there.
  expect_layout(build_zone_layout(region_of({{0, 100}, {200, 300}, {400, 500}}),
                                  point_params(50, 50, 10, RefPoint::Center)),
                {{{{200, 250}}, 5}, {{{250, 300}}, 5}});
}

TEST(CenterLayout, SideWithoutBinsKeepsNoBases) {
  // A 5-base side is under one 10-base bin, so that zone keeps no bases.
  expect_layout(
      build_zone_layout(region_of({{0, 1000}}), point_params(5, 100, 10, RefPoint::Center)),
      {{{}, 0}, {{{500, 600}}, 10}});
}

TEST(EdgeLayouts, FlanksEndAtTheEdgesOfTheRange) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // A 100-base flank from kMin + 5 can only reach kMin, yet the zone still counts 100 / 10 = 10
  // bins.
  expect_layout(build_zone_layout(region_of({{kMin + 5, 100}}), point_params(100, 50, 10)),
                {{{{kMin, kMin + 5}}, 10}, {{{kMin + 5, kMin + 55}}, 5}});
  // Downstream of an end at kMax - 5 can only reach kMax, 5 bases, but keeps the 5 bins of the 50
  // requested.
  expect_layout(
      build_zone_layout(region_of({{0, kMax - 5}}), point_params(100, 50, 10, RefPoint::Tes)),
      {{{{kMax - 105, kMax - 5}}, 10}, {{{kMax - 5, kMax}}, 5}});
  // A flank of 2^63 - 1 bases before 100.
  expect_layout(build_zone_layout(region_of({{100, 200}}), point_params(kMax, 0, 1)),
                {{{{100 - kMax, 100}}, static_cast<std::uint64_t>(kMax)}, {{}, 0}});
}

TEST(EdgeLayouts, BinSizesBeyondTheSignedRangeGiveNoBins) {
  for (const std::uint64_t bin :
       {std::uint64_t{1} << 63, std::numeric_limits<std::uint64_t>::max()}) {
    // Bin sizes of 2^63 and above give zero-bin point zones, while the scaled layout is not built
    // at all.
    expect_layout(build_zone_layout(region_of({{1000, 5000}}), point_params(2000, 100, bin)),
                  {{{{-1000, 1000}}, 0}, {{{1000, 1100}}, 0}});
    EXPECT_FALSE(
        build_zone_layout(region_of({{1000, 5000}}), scaled_params(10, 10, 100, 0, 0, bin)));
  }
}

}  // namespace
}  // namespace orsimo

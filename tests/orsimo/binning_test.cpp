#include "orsimo/src/sampling/binning.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace orsimo {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Values stored at every position of a layout without gaps.
LayoutValues stored_layout(const std::vector<float>& values) {
  LayoutValues layout;
  layout.stored = values;
  layout.size = values.size();
  return layout;
}

// The bins of a zone, as bin_zone writes them.
std::vector<float> zone_bins(const LayoutValues& layout, std::uint64_t offset, std::uint64_t length,
                             std::uint64_t bins, AverageType type) {
  std::vector<float> out(bins);
  BinScratch scratch;
  bin_zone(layout, offset, length, bins, type, out, scratch);
  return out;
}

std::vector<float> bin_values(const std::vector<float>& values, std::uint64_t offset,
                              std::uint64_t length, std::uint64_t bins, AverageType type) {
  return zone_bins(stored_layout(values), offset, length, bins, type);
}

// The edges of a zone's bins: the minimum of each bin over bases that hold their own position is
// its first base; the zone's end closes the list.
std::vector<std::uint64_t> edges(std::uint64_t offset, std::uint64_t length, std::uint64_t bins) {
  std::vector<float> positions(offset + length);
  std::iota(positions.begin(), positions.end(), 0.0f);
  std::vector<std::uint64_t> result;
  for (const float first : bin_values(positions, offset, length, bins, AverageType::Min)) {
    result.push_back(static_cast<std::uint64_t>(first));
  }
  result.push_back(offset + length);
  return result;
}

// The statistic of one bin over all of `values`.
float statistic(std::vector<float> values, AverageType type) {
  return bin_values(values, 0, values.size(), 1, type)[0];
}

// Compares bit patterns, so that -0.0 and +0.0 differ and NaN equals NaN.
void expect_same(float actual, float expected) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(actual), std::bit_cast<std::uint32_t>(expected))
      << actual << " vs " << expected;
}

TEST(BinEdges, WholeBins) {
  std::vector<std::uint64_t> expected;
  for (std::uint64_t e = 0; e <= 1500; e += 10) expected.push_back(e);
  EXPECT_EQ(edges(0, 1500, 150), expected);
}

TEST(BinEdges, UnevenWidth) {
  const auto e = edges(0, 1234, 123);
  ASSERT_EQ(e.size(), 124u);
  EXPECT_EQ((std::vector<std::uint64_t>(e.begin(), e.begin() + 5)),
            (std::vector<std::uint64_t>{0, 10, 20, 30, 40}));
  EXPECT_EQ((std::vector<std::uint64_t>(e.end() - 4, e.end())),
            (std::vector<std::uint64_t>{1203, 1213, 1223, 1234}));
}

TEST(BinEdges, MoreBinsThanBases) {
  EXPECT_EQ(edges(0, 5, 10), (std::vector<std::uint64_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5}));
}

TEST(BinEdges, FromAnOffset) {
  EXPECT_EQ(edges(100, 15, 10),
            (std::vector<std::uint64_t>{100, 101, 103, 104, 106, 107, 109, 110, 112, 113, 115}));
}

TEST(BinStatistic, TableOfExamples) {
  struct Case {
    std::vector<float> values;
    AverageType type;
    float expected;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3, 4}, AverageType::Mean, 2.5f},
      {{1, 2, 3, 4}, AverageType::Median, 2.5f},
      {{1, 2, 3, 4}, AverageType::Sum, 10.0f},
      {{1, 2, 3, 4}, AverageType::Std, std::sqrt(1.25f)},
      {{1, 2, 3, 4}, AverageType::Min, 1.0f},
      {{1, 2, 3, 4}, AverageType::Max, 4.0f},
      {{2, 4, 4, 4, 5, 5, 7, 9}, AverageType::Mean, 5.0f},
      {{2, 4, 4, 4, 5, 5, 7, 9}, AverageType::Std, 2.0f},
      {{16777216, 1, 1}, AverageType::Sum, 16777216.0f},
      {{16777216, 1, 1}, AverageType::Mean, 5592405.5f},
      {{7}, AverageType::Median, 7.0f},
      {{1, 2}, AverageType::Median, 1.5f},
      {{0.1f, 0.2f}, AverageType::Median, 0.15000000596046448f},
      {{3, kNaN, 1, kNaN, 2}, AverageType::Median, 2.0f},
      {{kNaN, 4, kNaN}, AverageType::Mean, 4.0f},
      {{0.0f, -0.0f}, AverageType::Min, -0.0f},
      {{-0.0f, 0.0f}, AverageType::Min, -0.0f},
      {{0.0f, -0.0f}, AverageType::Max, 0.0f},
      {{-0.0f, 0.0f}, AverageType::Max, 0.0f},
      {{-0.0f}, AverageType::Sum, -0.0f},
      {{-0.0f}, AverageType::Mean, -0.0f},
      {{kNaN, kNaN}, AverageType::Mean, kNaN},
      {{kNaN}, AverageType::Median, kNaN},
      {{kNaN}, AverageType::Min, kNaN},
      {{kNaN}, AverageType::Max, kNaN},
      {{kNaN}, AverageType::Sum, kNaN},
      {{kNaN}, AverageType::Std, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << average_type_name(c.type) << " of " << c.values.size());
    const float actual = statistic(c.values, c.type);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(actual));
    } else {
      expect_same(actual, c.expected);
    }
  }
}

TEST(BinStatistic, StdOfOneToFourIsTheNearestFloatToItsRoot) {
  EXPECT_FLOAT_EQ(statistic({1, 2, 3, 4}, AverageType::Std), 1.1180340051651f);
}

TEST(BinStatistic, MedianKeepsEqualZerosInPositionOrder) {
  // The stable sort leaves -0.0 before +0.0 when it comes first, and after it otherwise.
  expect_same(statistic({-0.0f, 0.0f, 0.0f}, AverageType::Median), 0.0f);
  expect_same(statistic({-0.0f, -0.0f, 0.0f}, AverageType::Median), -0.0f);
  expect_same(statistic({0.0f, -0.0f, -1.0f}, AverageType::Median), 0.0f);
  expect_same(statistic({-0.0f, 0.0f, -1.0f}, AverageType::Median), -0.0f);
}

TEST(BinStatistic, MedianOfManyValuesMatchesAStableSort) {
  // More than twenty values take the merge sort; zeros of both signs show its stability.
  std::vector<float> values;
  for (int i = 0; i < 61; ++i) {
    const int v = (i * 37) % 11 - 5;
    values.push_back(v == 0 ? (i % 2 == 0 ? -0.0f : 0.0f) : static_cast<float>(v));
  }
  std::vector<float> sorted = values;
  std::stable_sort(sorted.begin(), sorted.end());
  expect_same(statistic(values, AverageType::Median), sorted[30]);

  values.pop_back();
  sorted = values;
  std::stable_sort(sorted.begin(), sorted.end());
  expect_same(statistic(values, AverageType::Median), (sorted[29] + sorted[30]) * 0.5f);
}

TEST(BinZone, EachBinReadsItsOwnBases) {
  std::vector<float> values(30);
  std::iota(values.begin(), values.end(), 0.0f);
  EXPECT_EQ(bin_values(values, 10, 20, 2, AverageType::Sum),
            (std::vector<float>{145.0f, 245.0f}));  // 10..19 and 20..29
}

TEST(BinZone, MoreBinsThanBasesReadsEachBaseTwice) {
  const std::vector<float> values = {1, 2, 3, 4, 5};
  EXPECT_EQ(bin_values(values, 0, 5, 10, AverageType::Mean),
            (std::vector<float>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
}

TEST(BinZone, BinsPastTheValuesAreNaNAndAllMissingBinsAreNaN) {
  const std::vector<float> values = {kNaN, kNaN, 1, 2};
  const auto out = bin_values(values, 0, 6, 3, AverageType::Max);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(std::isnan(out[0]));
  EXPECT_EQ(out[1], 2.0f);
  EXPECT_TRUE(std::isnan(out[2]));
}

TEST(BinZone, EmptyZoneStillCoversOneBase) {
  const std::vector<float> values = {7, 8};
  EXPECT_EQ(bin_values(values, 1, 0, 2, AverageType::Mean), (std::vector<float>{8, 8}));
}

constexpr AverageType kTypes[] = {AverageType::Mean, AverageType::Median, AverageType::Min,
                                  AverageType::Max,  AverageType::Sum,    AverageType::Std};

// A layout of stored values and gaps, given as runs in layout order: a run of values, or a gap
// of `gap` positions.
struct LayoutRun {
  std::vector<float> values;
  std::uint64_t gap = 0;
};

LayoutValues with_gaps(const std::vector<LayoutRun>& runs, bool gaps_are_zero) {
  LayoutValues layout;
  layout.gaps_are_zero = gaps_are_zero;
  std::uint64_t in_gaps = 0;
  for (const LayoutRun& run : runs) {
    if (run.gap > 0) {
      layout.gaps.push_back({layout.size, run.gap, in_gaps});
      in_gaps += run.gap;
      layout.size += run.gap;
    }
    // Under --missingDataAsZero the sampling turns the stored NaN values into 0 before binning.
    for (const float v : run.values) {
      layout.stored.push_back(gaps_are_zero && std::isnan(v) ? 0.0f : v);
    }
    layout.size += run.values.size();
  }
  return layout;
}

// The same layout with every gap position stored: NaN, or 0 once missing values count as 0.
LayoutValues stored_whole(const std::vector<LayoutRun>& runs, bool gaps_are_zero) {
  std::vector<LayoutRun> whole;
  for (const LayoutRun& run : runs) {
    whole.push_back({std::vector<float>(run.gap, kNaN), 0});
    whole.push_back({run.values, 0});
  }
  return with_gaps(whole, gaps_are_zero);
}

TEST(LayoutGaps, StoredIndexesSkipTheGapPositions) {
  const LayoutValues layout = with_gaps({{{1, 2}, 3}, {{}, 2}, {{4}, 0}}, false);
  // Positions: gap 0-2, stored 3-4, gap 5-6, stored 7.
  std::vector<std::uint64_t> indexes;
  for (std::uint64_t p = 0; p <= layout.size; ++p) indexes.push_back(layout.stored_index(p));
  EXPECT_EQ(indexes, (std::vector<std::uint64_t>{0, 0, 0, 0, 1, 2, 2, 2, 3}));
}

TEST(LayoutGaps, BinsAreTheSameAsWithEveryGapPositionStored) {
  const float z = -0.0f;
  const std::vector<std::vector<LayoutRun>> layouts = {
      {{{1, 2, 3}, 5}},                                  // a gap first
      {{{1, kNaN, -2}, 0}, {{0.5f}, 4}, {{}, 3}},        // gaps in the middle, at the end
      {{{}, 2}, {{z, 0, z, -1}, 1}, {{0, z}, 2}},        // zeros of both signs among gaps
      {{{3, -3, 1e30f, -1e30f, 7}, 9}, {{2, 2, 2}, 1}},  // sums that cancel
      {{{kNaN, kNaN}, 6}},                               // no number but the gap's zeros
      {{{}, 40}, {{5, 1, 4, 2, 3, 3, 0, z, -2, 8}, 0}},  // more than twenty numbers for the median
  };
  for (std::size_t l = 0; l < layouts.size(); ++l) {
    for (const bool zero : {false, true}) {
      const LayoutValues gapped = with_gaps(layouts[l], zero);
      const LayoutValues whole = stored_whole(layouts[l], zero);
      ASSERT_EQ(gapped.size, whole.size);
      for (const AverageType type : kTypes) {
        // Bins of every width over the whole layout, and zones that start inside it.
        for (const std::uint64_t bins : {1u, 2u, 3u, 7u, 60u}) {
          for (const std::uint64_t offset : {std::uint64_t{0}, gapped.size / 3}) {
            SCOPED_TRACE(::testing::Message()
                         << "layout " << l << " zero " << zero << " " << average_type_name(type)
                         << " bins " << bins << " offset " << offset);
            const auto expected = zone_bins(whole, offset, whole.size - offset, bins, type);
            const auto actual = zone_bins(gapped, offset, gapped.size - offset, bins, type);
            for (std::size_t i = 0; i < bins; ++i) expect_same(actual[i], expected[i]);
          }
        }
      }
    }
  }
}

TEST(LayoutGaps, AGapOfAlmostTwoToThe64PositionsTakesNoMemory) {
  const std::uint64_t gap = std::numeric_limits<std::uint64_t>::max() - 4;
  const std::vector<LayoutRun> runs = {{{2, 4, -0.0f, 6}, gap}};
  // Two bins: the first wholly in the gap, the second the rest of the gap and the four values.
  const std::uint64_t size = gap + 4;
  EXPECT_TRUE(std::isnan(zone_bins(with_gaps(runs, false), 0, size, 2, AverageType::Mean)[0]));
  expect_same(zone_bins(with_gaps(runs, false), 0, size, 2, AverageType::Mean)[1], 3.0f);
  const LayoutValues zeros = with_gaps(runs, true);
  const std::uint64_t second = size - size / 2;  // the positions of the second bin
  expect_same(zone_bins(zeros, 0, size, 2, AverageType::Mean)[0], 0.0f);
  expect_same(zone_bins(zeros, 0, size, 2, AverageType::Mean)[1],
              12.0f / static_cast<float>(second));
  expect_same(zone_bins(zeros, 0, size, 2, AverageType::Sum)[1], 12.0f);
  expect_same(zone_bins(zeros, 0, size, 2, AverageType::Median)[1], 0.0f);
  expect_same(zone_bins(zeros, 0, size, 2, AverageType::Min)[1], -0.0f);
  expect_same(zone_bins(zeros, 0, size, 2, AverageType::Max)[1], 6.0f);
  // The squares of the distances from a mean of almost 0 add up to where adding one more
  // changes nothing, long before 2^63 additions.
  const float mean = 12.0f / static_cast<float>(second);
  float squares = -0.0f;
  for (int i = 0; i < 1 << 26; ++i) {
    const float next = squares + mean * mean;
    if (next == squares) break;
    squares = next;
  }
  for (const float v : {2.0f, 4.0f, -0.0f, 6.0f}) squares = squares + (v - mean) * (v - mean);
  expect_same(zone_bins(zeros, 0, size, 2, AverageType::Std)[1],
              std::sqrt(squares / static_cast<float>(second)));
}

TEST(LayoutGaps, AZoneBeyond2To53TakesItsEdgesFromItsOwnStart) {
  // A gap of 2^60 positions, then a zone of 30 stored values in three bins of ten.
  const std::uint64_t gap = std::uint64_t{1} << 60;
  std::vector<float> values(30);
  std::iota(values.begin(), values.end(), 0.0f);
  const LayoutValues layout = with_gaps({{values, gap}}, false);
  EXPECT_EQ(zone_bins(layout, gap, 30, 3, AverageType::Min), (std::vector<float>{0, 10, 20}));
  EXPECT_EQ(zone_bins(layout, gap, 30, 3, AverageType::Sum), (std::vector<float>{45, 145, 245}));
}

TEST(BinZone, OnlyTheRequestedFirstBinsAreComputed) {
  std::vector<float> values(100);
  std::iota(values.begin(), values.end(), 0.0f);
  const LayoutValues layout = stored_layout(values);
  std::vector<float> out(3);
  BinScratch scratch;
  // Ten bins of ten positions; the first three.
  bin_zone(layout, 0, 100, 10, AverageType::Min, out, scratch);
  EXPECT_EQ(out, (std::vector<float>{0, 10, 20}));
  // 2^64 - 1 bins over the positions: each of the first bins holds one position.
  bin_zone(layout, 0, 100, std::numeric_limits<std::uint64_t>::max(), AverageType::Min, out,
           scratch);
  EXPECT_EQ(out, (std::vector<float>{0, 0, 0}));
}

}  // namespace
}  // namespace orsimo

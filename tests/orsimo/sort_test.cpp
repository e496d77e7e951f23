/*
 * Checks the sort key computed for one row and the order that sort_rows writes into a RowOrder.
 * Keys skip NaN values. sort_rows sorts each group on its own, leaves the groups in place, keeps
 * equal keys in their order and puts NaN keys last in both directions. sort_all runs the sort over
 * every row and then applies the order, so tests read the result straight from the matrix.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "orsimo/src/reorder/sort.hpp"
#include "output_test_support.hpp"

namespace {

using orsimo::SortKey;
using orsimo::SortOrder;
using orsimo::test::make_region;
using orsimo::test::matrix_of_groups;
using orsimo::test::row_names;

const float kNan = std::nanf("");

using Names = std::vector<std::string>;

// The sort applied on its own to every row.
void sort_all(orsimo::ScoreMatrix& matrix, SortOrder sort_order, SortKey key = SortKey::Mean) {
  orsimo::RowOrder order = orsimo::test::all_rows(matrix);
  orsimo::sort_rows(matrix, order, sort_order, key);
  orsimo::apply_row_order(matrix, std::move(order));
}

double key_of(SortKey key, std::vector<float> values) {
  orsimo::SortKeyScratch scratch{{99.0}, {}};  // whatever it held before does not count
  return orsimo::row_sort_key(key, values, make_region("chr1", {{0, 1}}, "r"), scratch);
}

TEST(SortKeys, StatisticsOfTheValuesThatAreNotNan) {
  // With an even count the median averages the two middle values: 2 and 3 give 2.5.
  EXPECT_EQ(key_of(SortKey::Median, {4, 1, 3, 2}), 2.5);
  // NaNs are dropped first, leaving 1, 2, 6 with median 2.
  EXPECT_EQ(key_of(SortKey::Median, {kNan, 2, kNan, 6, 1}), 2.0);
  EXPECT_EQ(key_of(SortKey::Median, {5}), 5.0);
  EXPECT_TRUE(std::isnan(key_of(SortKey::Median, {kNan, kNan})));
  std::vector<float> many;
  for (int i = 30; i > 0; --i) many.push_back(static_cast<float>(i));
  // Thirty values given in descending order have middle values 15 and 16, so the median is 15.5.
  EXPECT_EQ(key_of(SortKey::Median, many), 15.5);
  EXPECT_EQ(key_of(SortKey::Mean, {1, kNan, 2}), 1.5);
  EXPECT_EQ(key_of(SortKey::Sum, {1, kNan, 2}), 3.0);
  EXPECT_EQ(key_of(SortKey::Max, {-3, kNan, -1}), -1.0);
  EXPECT_EQ(key_of(SortKey::Min, {-3, kNan, -1}), -3.0);
  // The sum starts from -0.0, so a row of negative zeros keeps its sign.
  EXPECT_TRUE(std::signbit(key_of(SortKey::Sum, {-0.0f, -0.0f})));
  // Median is covered above; for the other keys an empty row and an all-NaN row both give NaN.
  for (SortKey key : {SortKey::Mean, SortKey::Max, SortKey::Min, SortKey::Sum}) {
    EXPECT_TRUE(std::isnan(key_of(key, {kNan})));
    EXPECT_TRUE(std::isnan(key_of(key, {})));
  }
}

TEST(SortKeys, RegionLengthIsTheSumOfTheBlockLengthsWhateverTheValues) {
  const auto region = make_region("chr1", {{100, 200}, {300, 350}}, "r");
  const std::vector<float> values{kNan, kNan};
  orsimo::SortKeyScratch scratch;
  // Blocks of 100 and 50 bases give 150 even though every value is NaN.
  EXPECT_EQ(orsimo::row_sort_key(SortKey::RegionLength, values, region, scratch), 150.0);
}

TEST(SortRows, NanKeysGoLastAndEqualKeysKeepTheirOrder) {
  // keys 3, NaN, 1, 1
  const std::vector<float> values{3, kNan, 1, 1};
  auto ascend = matrix_of_groups({0, 0, 0, 0}, values, 1, {"g"});
  sort_all(ascend, SortOrder::Ascend);
  // Ascending puts the tied keys first, r2 before r3, then 3, then the NaN row.
  EXPECT_EQ(row_names(ascend), (Names{"r2", "r3", "r0", "r1"}));
  EXPECT_EQ(ascend.values[2], 3.0f);
  EXPECT_TRUE(std::isnan(ascend.values[3]));

  auto descend = matrix_of_groups({0, 0, 0, 0}, values, 1, {"g"});
  sort_all(descend, SortOrder::Descend);
  // Descending still puts the NaN row last.
  EXPECT_EQ(row_names(descend), (Names{"r0", "r2", "r3", "r1"}));
}

TEST(SortRows, RowsStayInTheirGroupsAndGroupsKeepTheirOrder) {
  // Group 0 holds 5, 7, 6 and group 1 holds 1, 3, 2; each is sorted alone, to 5, 6, 7 and 1, 2, 3.
  auto matrix = matrix_of_groups({0, 0, 0, 1, 1, 1}, {5, 7, 6, 1, 3, 2}, 1, {"a", "b"});
  sort_all(matrix, SortOrder::Ascend);
  EXPECT_EQ(row_names(matrix), (Names{"r0", "r2", "r1", "r3", "r5", "r4"}));
  EXPECT_EQ(matrix.values, (std::vector<float>{5, 6, 7, 1, 2, 3}));
  EXPECT_EQ(matrix.group_boundaries, (std::vector<std::size_t>{0, 3, 6}));
}

TEST(SortRows, OnlyAscendAndDescendChangeTheOrder) {
  for (const SortOrder order : {SortOrder::No, SortOrder::Keep}) {
    auto matrix = matrix_of_groups({0, 0, 0}, {3, 1, 2}, 1, {"a"});
    sort_all(matrix, order);
    EXPECT_EQ(row_names(matrix), (Names{"r0", "r1", "r2"})) << static_cast<int>(order);
  }
  // A matrix with no rows and one group keeps boundaries {0, 0} after sorting.
  auto empty = matrix_of_groups({}, {}, 1, {"a"});
  sort_all(empty, SortOrder::Descend);
  EXPECT_EQ(empty.group_boundaries, (std::vector<std::size_t>{0, 0}));
}

TEST(SortRows, TheStatisticIsTheSortKey) {
  // r0 [0, 10]  r1 [4, 5]  r2 [-1, 12]: mean 5, 4.5, 5.5; max 10, 5, 12; min 0, 4, -1.
  const std::vector<float> values{0, 10, 4, 5, -1, 12};
  struct Row {
    const char* name;
    SortKey key;
    Names expected;
  };
  // Sums are 10, 9 and 11, and a two-value median equals the mean; the region_length case expects
  // the rows to stay in input order.
  const Row rows[] = {
      {"mean", SortKey::Mean, {"r1", "r0", "r2"}},
      {"max", SortKey::Max, {"r1", "r0", "r2"}},
      {"min", SortKey::Min, {"r2", "r0", "r1"}},
      {"sum", SortKey::Sum, {"r1", "r0", "r2"}},
      {"median", SortKey::Median, {"r1", "r0", "r2"}},
      {"region_length", SortKey::RegionLength, {"r0", "r1", "r2"}},
  };
  for (const Row& row : rows) {
    auto matrix = matrix_of_groups({0, 0, 0}, values, 2, {"a"});
    sort_all(matrix, SortOrder::Ascend, row.key);
    EXPECT_EQ(row_names(matrix), row.expected) << row.name;
  }
}

TEST(SortRows, LongGroupsSortStablyLikeShortOnes) {
  // 45 rows with keys cycling 0..4, descending: ties keep their row order.
  std::vector<std::size_t> groups(45, 0);
  std::vector<float> values;
  for (int i = 0; i < 45; ++i) values.push_back(static_cast<float>(i % 5));
  // Row 7 would have key 2; as NaN it must come after every other row.
  values[7] = kNan;
  auto matrix = matrix_of_groups(groups, values, 1, {"a"});
  sort_all(matrix, SortOrder::Descend);
  Names expected;
  // Expected order: keys 4 down to 0, the rows of each key in source order, then the NaN row.
  for (int key = 4; key >= 0; --key) {
    for (int i = 0; i < 45; ++i) {
      if (i != 7 && i % 5 == key) expected.push_back("r" + std::to_string(i));
    }
  }
  expected.push_back("r7");
  EXPECT_EQ(row_names(matrix), expected);
}

}  // namespace

/*
 * Tests filter_zero_rows as a run applies it. filter_all builds an order of every row, lets the
 * filter drop entries from it, then applies the order to the matrix. Each test then checks the
 * rows, values, group boundaries and labels that remain.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orsimo/src/reorder/filter.hpp"
#include "output_test_support.hpp"

namespace {

using orsimo::test::matrix_of_groups;
using orsimo::test::row_names;

// The filter applied on its own: every row, less those it drops.
void filter_all(orsimo::ScoreMatrix& matrix) {
  orsimo::RowOrder order = orsimo::test::all_rows(matrix);
  orsimo::filter_zero_rows(matrix, order);
  // apply_row_order takes the order by value, so it is moved in after the filter has finished
  // removing entries.
  orsimo::apply_row_order(matrix, std::move(order));
}

const float kNan = std::nanf("");
const float kInf = std::numeric_limits<float>::infinity();

TEST(ZeroRowFilter, RemovesRowsWithoutValuesOrWithAZeroMean) {
  // r0 [0,0] r1 [1,-1] r2 [0,NaN] r3 [-0,NaN] r4 [NaN,0.5] r5 [NaN,NaN] r6 [3,0] r7 [inf,-inf]
  auto matrix = matrix_of_groups(
      {0, 0, 0, 0, 1, 1, 1, 1},
      {0, 0, 1, -1, 0, kNan, -0.0f, kNan, kNan, 0.5f, kNan, kNan, 3, 0, kInf, -kInf}, 2,
      {"a", "b"});
  // From the expected result: r0 [0,0] goes, and r1 goes because 1 and -1 average to zero. r2 and
  // r3 hold only a zero beside NaN, and r5 has no values. Only r4, r6 and r7 of group 1 are kept.
  filter_all(matrix);
  EXPECT_EQ(row_names(matrix), (std::vector<std::string>{"r4", "r6", "r7"}));
  ASSERT_EQ(matrix.values.size(), 6u);
  EXPECT_TRUE(std::isnan(matrix.values[0]));
  EXPECT_EQ(matrix.values[1], 0.5f);
  EXPECT_EQ(matrix.values[2], 3.0f);
  // Index 4 is the first column of r7, the third kept row; index 3 holds r6's 0.
  EXPECT_EQ(matrix.values[4], kInf);
  // Every row of group 0 is dropped, so one run of three rows remains, while the label list keeps
  // both names.
  EXPECT_EQ(matrix.group_boundaries, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(matrix.groups, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(matrix.cols, 2u);
}

TEST(ZeroRowFilter, KeepsRowsOfZerosWithOneNonZeroValue) {
  // One row of three columns with the values 0, 0 and 3: a single nonzero value is enough to keep
  // it.
  auto matrix = matrix_of_groups({0}, {0, 0, 3}, 3, {"a"});
  filter_all(matrix);
  EXPECT_EQ(row_names(matrix), (std::vector<std::string>{"r0"}));
}

TEST(ZeroRowFilter, WithoutColumnsEveryRowGoes) {
  // Two rows with zero columns have no values at all, so both go and the boundaries collapse to 0,
  // 0.
  auto matrix = matrix_of_groups({0, 1}, {}, 0, {"a", "b"});
  filter_all(matrix);
  EXPECT_EQ(matrix.rows(), 0u);
  EXPECT_EQ(matrix.group_boundaries, (std::vector<std::size_t>{0, 0}));
}

}  // namespace

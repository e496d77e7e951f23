/*
 * Checks apply_row_order, which rebuilds a score matrix so its rows follow a RowOrder of source
 * row indices and drops every row the order leaves out. Each test gives rows values that identify
 * their source row, so the expected names, values and group boundaries follow from the order
 * alone. The last test runs collect_rows, filter_zero_rows and sort_rows on one shared order and
 * applies it only once, at the end.
 */
#include "orsimo/src/reorder/row_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "orsimo/src/reorder/collect_rows.hpp"
#include "orsimo/src/reorder/filter.hpp"
#include "orsimo/src/reorder/sort.hpp"
#include "output_test_support.hpp"

namespace {

using orsimo::RowOrder;
using orsimo::test::matrix_of_groups;
using orsimo::test::row_names;
using Names = std::vector<std::string>;

// The expected boundaries split the result wherever consecutive rows change group: the cycle {1,
// 2, 3, 4, 5, 0} gives groups 0, 1, 1, 2, 2, 0 and so boundaries 0, 1, 3, 5, 6, and an empty order
// leaves {0, 0}.
TEST(ApplyRowOrder, MovesTheNamedRowsInPlaceAndDropsTheOthers) {
  struct Case {
    const char* name;
    RowOrder order;
    std::vector<std::size_t> boundaries;
  };
  // Rows r0..r5 in groups 0, 0, 1, 1, 2, 2.
  const Case cases[] = {
      {"every row where it is", {0, 1, 2, 3, 4, 5}, {0, 2, 4, 6}},
      {"reversed", {5, 4, 3, 2, 1, 0}, {0, 2, 4, 6}},
      {"one cycle through every row", {1, 2, 3, 4, 5, 0}, {0, 1, 3, 5, 6}},
      {"cycles and dropped rows", {2, 0, 4}, {0, 1, 2, 3}},
      {"dropped rows only", {0, 2, 5}, {0, 1, 2, 3}},
      {"a dropped row in the middle of a cycle", {3, 0}, {0, 1, 2}},
      {"nothing kept", {}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> values;
    // Row r holds 10r and 10r + 1, so r3 must arrive as 30, 31 wherever the order puts it.
    for (int r = 0; r < 6; ++r) values.insert(values.end(), {10.0f * r, 10.0f * r + 1});
    auto matrix = matrix_of_groups({0, 0, 1, 1, 2, 2}, values, 2, {"a", "b", "c"});
    orsimo::apply_row_order(matrix, c.order);

    Names names;
    std::vector<float> expected;
    for (const std::size_t r : c.order) {
      names.push_back("r" + std::to_string(r));
      expected.insert(expected.end(), {10.0f * r, 10.0f * r + 1});
    }
    EXPECT_EQ(row_names(matrix), names);
    EXPECT_EQ(matrix.values, expected);
    EXPECT_EQ(matrix.group_boundaries, c.boundaries);
    EXPECT_EQ(matrix.cols, 2u);
  }
}

TEST(ApplyRowOrder, AnySubsetInAnyOrderMatchesACopy) {
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    const std::size_t rows = 1 + rng() % 40;
    std::vector<float> values;
    for (std::size_t r = 0; r < rows; ++r) values.insert(values.end(), {1.0f * r, -1.0f * r});
    auto matrix = matrix_of_groups(std::vector<std::size_t>(rows, 0), values, 2, {"a"});
    RowOrder order(rows);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::shuffle(order.begin(), order.end(), rng);
    // Keeping rng() % (rows + 1) entries of a shuffle covers every size from the empty order to a
    // full permutation.
    order.resize(rng() % (rows + 1));
    Names names;
    std::vector<float> expected;
    for (const std::size_t r : order) {
      names.push_back("r" + std::to_string(r));
      expected.insert(expected.end(), {1.0f * r, -1.0f * r});
    }
    orsimo::apply_row_order(matrix, order);
    EXPECT_EQ(row_names(matrix), names) << "round " << round;
    EXPECT_EQ(matrix.values, expected) << "round " << round;
  }
}

TEST(ApplyRowOrder, CollectionFilterAndSortShareOneOrder) {
  // Groups 1, 0, 1, 0, 1, 0; row 4 removed by a threshold; row 1 averages to zero.
  auto matrix = matrix_of_groups({1, 0, 1, 0, 1, 0}, {5, 0, 2, 7, 9, 3}, 1, {"a", "b"});
  const std::vector<orsimo::RowResult> rows = {{false, false}, {false, false}, {false, false},
                                               {false, false}, {true, false},  {false, false}};
  // collect_rows drops row 4 and lists the group 0 rows before the group 1 rows, each group in
  // source order.
  RowOrder order = orsimo::collect_rows(rows, matrix.regions).order;
  EXPECT_EQ(order, (RowOrder{1, 3, 5, 0, 2}));
  orsimo::filter_zero_rows(matrix, order);
  EXPECT_EQ(order, (RowOrder{3, 5, 0, 2}));
  // Group 0 has means 7 and 3 and group 1 has 5 and 2, so descending keeps the order and ascending
  // below swaps each pair.
  orsimo::sort_rows(matrix, order, orsimo::SortOrder::Descend, orsimo::SortKey::Mean);
  EXPECT_EQ(order, (RowOrder{3, 5, 0, 2}));
  orsimo::sort_rows(matrix, order, orsimo::SortOrder::Ascend, orsimo::SortKey::Mean);
  EXPECT_EQ(order, (RowOrder{5, 3, 2, 0}));
  orsimo::apply_row_order(matrix, std::move(order));
  EXPECT_EQ(row_names(matrix), (Names{"r5", "r3", "r2", "r0"}));
  EXPECT_EQ(matrix.values, (std::vector<float>{3, 7, 2, 5}));
  EXPECT_EQ(matrix.group_boundaries, (std::vector<std::size_t>{0, 2, 4}));
}

}  // namespace

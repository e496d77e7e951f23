/*
 * Checks that building a matrix places a group boundary at each change in the rows' group indexes.
 * It also checks that row_group_labels names each run from the label list, or as "group_N" when
 * the index has no label.
 */
#include <gtest/gtest.h>

#include "orsimo/src/reorder/groups.hpp"
#include "output_test_support.hpp"

namespace {

using orsimo::test::matrix_of_groups;

TEST(GroupStructure, BoundariesAndLabelsFollowTheRunsOfGroupIndexes) {
  struct Row {
    const char* name;
    std::vector<std::size_t> groups;  // of the rows, in order
    std::vector<std::string> labels;  // of the group indexes
    std::vector<std::size_t> boundaries;
    std::vector<std::string> row_labels;
  };
  // In the first case, indexes 0,0,2,2,2 form runs starting at 0 and 2 and ending at 5, labelled a
  // and c; label b has no rows and does not appear.
  const Row rows[] = {
      {"runs of two groups", {0, 0, 2, 2, 2}, {"a", "b", "c"}, {0, 2, 5}, {"a", "c"}},
      {"an index beyond the labels: named by its number",
       {0, 5},
       {"a", "b", "c"},
       {0, 1, 2},
       {"a", "group_5"}},
      {"no rows: boundaries 0, 0 and no labels", {}, {"a"}, {0, 0}, {}},
      {"one group: 0 and the row count", {1, 1, 1}, {"a", "b"}, {0, 3}, {"b"}},
  };
  for (const Row& row : rows) {
    // No values and zero columns: only the group structure built from the rows is under test.
    const auto matrix = matrix_of_groups(row.groups, {}, 0, row.labels);
    EXPECT_EQ(matrix.group_boundaries, row.boundaries) << row.name;
    EXPECT_EQ(orsimo::row_group_labels(matrix), row.row_labels) << row.name;
  }
}

}  // namespace

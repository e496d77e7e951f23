#include <gtest/gtest.h>

#include "orsimo/src/reorder/groups.hpp"
#include "output_test_support.hpp"

namespace {

using orsimo::test::matrix_of_groups;

TEST(GroupStructure, BoundariesAndLabelsFollowTheRunsOfGroupIndexes) {
  auto matrix = matrix_of_groups({0, 0, 2, 2, 2}, {}, 0, {"a", "b", "c"});
  EXPECT_EQ(matrix.group_boundaries, (std::vector<std::size_t>{0, 2, 5}));
  EXPECT_EQ(orsimo::row_group_labels(matrix), (std::vector<std::string>{"a", "c"}));
}

TEST(GroupStructure, AGroupIndexBeyondTheLabelsIsNamedByItsNumber) {
  auto matrix = matrix_of_groups({0, 5}, {}, 0, {"a", "b", "c"});
  EXPECT_EQ(matrix.group_boundaries, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(orsimo::row_group_labels(matrix), (std::vector<std::string>{"a", "group_5"}));
}

TEST(GroupStructure, AMatrixWithoutRowsHasBoundariesZeroZeroAndNoLabels) {
  auto matrix = matrix_of_groups({}, {}, 4, {"a"});
  EXPECT_EQ(matrix.group_boundaries, (std::vector<std::size_t>{0, 0}));
  EXPECT_TRUE(orsimo::row_group_labels(matrix).empty());
}

TEST(GroupStructure, OneGroupGivesZeroAndTheRowCount) {
  auto matrix = matrix_of_groups({1, 1, 1}, {}, 0, {"a", "b"});
  EXPECT_EQ(matrix.group_boundaries, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(orsimo::row_group_labels(matrix), (std::vector<std::string>{"b"}));
}

}  // namespace

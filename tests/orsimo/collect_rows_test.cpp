#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "matrix/compute.hpp"

namespace orsimo {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Region region_in(std::size_t group, std::string name) {
  Region region;
  region.chrom = "chr1";
  region.blocks = {{0, 10}};
  region.name = std::move(name);
  region.group = group;
  return region;
}

RowResult row(std::size_t index, std::optional<std::vector<float>> values, bool no_data = false) {
  return {std::move(values), index, no_data};
}

TEST(CollectRows, KeepsRowsNotRemovedOrderedByGroup) {
  const std::vector<Region> regions = {region_in(2, "a"), region_in(0, "b"), region_in(2, "c"),
                                       region_in(0, "d"), region_in(1, "e")};
  std::vector<RowResult> rows;
  rows.push_back(row(0, std::vector<float>{1, 2}));
  rows.push_back(row(1, std::vector<float>{3, 4}, true));
  rows.push_back(row(2, std::nullopt, true));
  rows.push_back(row(3, std::vector<float>{kNaN, kNaN}, true));
  rows.push_back(row(4, std::nullopt));
  Params params;
  ::testing::internal::CaptureStderr();
  const ScoreMatrix matrix = collect_rows(std::move(rows), regions, {"x", "y", "z"}, 2, params);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[orsimo] Built matrix: 3 rows x 2 cols (2 dropped due to no data)\n");

  ASSERT_EQ(matrix.rows(), 3u);
  EXPECT_EQ(matrix.regions[0].name, "b");
  EXPECT_EQ(matrix.regions[1].name, "d");
  EXPECT_EQ(matrix.regions[2].name, "a");
  ASSERT_EQ(matrix.values.size(), 6u);
  EXPECT_EQ(matrix.values[0], 3);
  EXPECT_EQ(matrix.values[1], 4);
  EXPECT_TRUE(std::isnan(matrix.values[2]) && std::isnan(matrix.values[3]));
  EXPECT_EQ(matrix.values[4], 1);
  EXPECT_EQ(matrix.values[5], 2);
  EXPECT_EQ(matrix.group_boundaries, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(matrix.groups, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(matrix.cols, 2u);
}

TEST(CollectRows, EveryRowRemoved) {
  const std::vector<Region> regions = {region_in(0, "a")};
  std::vector<RowResult> rows;
  rows.push_back(row(0, std::nullopt, true));
  Params params;
  ::testing::internal::CaptureStderr();
  const ScoreMatrix matrix = collect_rows(std::move(rows), regions, {"genes"}, 4, params);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[orsimo] Built matrix: 0 rows x 4 cols (0 dropped due to no data)\n");
  EXPECT_EQ(matrix.rows(), 0u);
  EXPECT_TRUE(matrix.values.empty());
  EXPECT_EQ(matrix.group_boundaries, (std::vector<std::size_t>{0, 0}));
}

TEST(CollectRows, QuietWritesNothing) {
  const std::vector<Region> regions = {region_in(0, "a")};
  std::vector<RowResult> rows;
  rows.push_back(row(0, std::vector<float>{1}));
  Params params;
  params.quiet = true;
  ::testing::internal::CaptureStderr();
  const ScoreMatrix matrix = collect_rows(std::move(rows), regions, {"genes"}, 1, params);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(matrix.rows(), 1u);
}

}  // namespace
}  // namespace orsimo

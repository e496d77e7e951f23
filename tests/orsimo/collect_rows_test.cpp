#include "orsimo/src/reorder/collect_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orsimo {
namespace {

Region region_in(std::size_t group, std::string name) {
  Region region;
  region.chrom = "chr1";
  region.blocks = {{0, 10}};
  region.name = std::move(name);
  region.group = group;
  return region;
}

TEST(CollectRows, KeepsRowsNotRemovedOrderedByGroup) {
  const std::vector<Region> regions = {region_in(2, "a"), region_in(0, "b"), region_in(2, "c"),
                                       region_in(0, "d"), region_in(1, "e")};
  // removed, no data
  const std::vector<RowResult> rows = {
      {false, false}, {false, true}, {true, true}, {false, true}, {true, false}};
  Params params;
  ::testing::internal::CaptureStderr();
  const RowOrder order = collect_rows(rows, regions, 2, params);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[orsimo] Built matrix: 3 rows x 2 cols (2 dropped due to no data)\n");
  EXPECT_EQ(order, (RowOrder{1, 3, 0}));
}

TEST(CollectRows, EveryRowRemoved) {
  const std::vector<Region> regions = {region_in(0, "a")};
  const std::vector<RowResult> rows = {{true, true}};
  Params params;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(collect_rows(rows, regions, 4, params).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[orsimo] Built matrix: 0 rows x 4 cols (0 dropped due to no data)\n");
}

TEST(CollectRows, QuietWritesNothing) {
  const std::vector<Region> regions = {region_in(0, "a")};
  const std::vector<RowResult> rows = {{false, false}};
  Params params;
  params.quiet = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(collect_rows(rows, regions, 1, params), (RowOrder{0}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace orsimo

/*
 * Checks that collect_rows drops removed rows, lists the indices of the remaining rows sorted by
 * their region's group while keeping input order inside a group, and counts how many kept rows had
 * no data.
 */
#include "orsimo/src/reorder/collect_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orsimo {
namespace {

// One-block region on chr1 whose only varying parts are its group and name.
Region region_in(std::size_t group, std::string name) {
  Region region;
  region.chrom = "chr1";
  region.blocks = {{0, 10}};
  region.name = std::move(name);
  region.group = group;
  return region;
}

TEST(CollectRows, KeepsRowsNotRemovedOrderedByGroupAndCountsTheKeptRowsWithoutData) {
  struct Row {
    const char* name;
    std::vector<Region> regions;
    std::vector<RowResult> rows;  // removed, no data
    RowOrder order;
    std::size_t no_data;
  };
  // First case: the kept rows are a (group 2), b and d (group 0), so sorting by group gives 1, 3,
  // 0. b and d lack data, giving 2. A row with both flags set is removed and not counted.
  const Row table[] = {
      {"groups out of order",
       {region_in(2, "a"), region_in(0, "b"), region_in(2, "c"), region_in(0, "d"),
        region_in(1, "e")},
       {{false, false}, {false, true}, {true, true}, {false, true}, {true, false}},
       {1, 3, 0},
       2},
      {"every row removed", {region_in(0, "a")}, {{true, true}}, {}, 0},
      {"one row with data", {region_in(0, "a")}, {{false, false}}, {0}, 0},
  };
  for (const Row& row : table) {
    const CollectedRows collected = collect_rows(row.rows, row.regions);
    EXPECT_EQ(collected.order, row.order) << row.name;
    EXPECT_EQ(collected.no_data, row.no_data) << row.name;
  }
}

}  // namespace
}  // namespace orsimo

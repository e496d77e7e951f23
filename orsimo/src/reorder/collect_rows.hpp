// Collecting the computed rows: the rows no threshold removed, grouped.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "orsimo/src/regions/region.hpp"
#include "orsimo/src/reorder/row_order.hpp"
#include "orsimo/src/rows/score_matrix.hpp"

namespace orsimo {

struct CollectedRows {
  RowOrder order;           // the rows kept
  std::size_t no_data = 0;  // how many of them have no value from any score file
};

// The rows that no threshold removed (rows[i] is region i's), ordered by group and within a group
// by region.
CollectedRows collect_rows(std::span<const RowResult> rows, const std::vector<Region>& regions);

}  // namespace orsimo

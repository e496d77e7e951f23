// Collecting the computed rows: the rows no threshold removed, grouped.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "orsimo/src/params.hpp"
#include "orsimo/src/regions/region.hpp"
#include "orsimo/src/reorder/row_order.hpp"
#include "orsimo/src/rows/score_matrix.hpp"

namespace orsimo {

// The rows that no threshold removed (rows[i] is region i's), ordered by group and within a group
// by region; writes the "Built matrix" progress line with `cols` unless quiet.
RowOrder collect_rows(std::span<const RowResult> rows, const std::vector<Region>& regions,
                      std::size_t cols, const Params& params);

}  // namespace orsimo

// Ordering the rows of each group by one statistic (--sortRegions, --sortUsing).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "orsimo/src/params.hpp"
#include "orsimo/src/reorder/row_order.hpp"
#include "orsimo/src/rows/score_matrix.hpp"

namespace orsimo {

// Working space of row_sort_key, reused from row to row so that rows need no allocation each.
struct SortKeyScratch {
  std::vector<double> numbers;  // the row's values that are not NaN
  std::vector<double> merge;    // the median's merge buffer
};

// The key of one row: NaN when a value statistic finds no value that is not NaN.
double row_sort_key(SortKey key, std::span<const float> values, const Region& region,
                    SortKeyScratch& scratch);

// For Ascend or Descend, reorders every run of rows of one group in `order` by their key, stably,
// NaN keys last; rows never leave their run. Other orders leave `order` as it is.
void sort_rows(const ScoreMatrix& matrix, RowOrder& order, SortOrder sort_order, SortKey key);

}  // namespace orsimo

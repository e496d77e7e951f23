// Ordering the rows of each group by one statistic (--sortRegions, --sortUsing).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "matrix/score_matrix.hpp"
#include "params.hpp"

namespace orsimo {

enum class SortOrder { Keep, No, Ascend, Descend };
enum class SortKey { Mean, Median, Max, Min, Sum, RegionLength };

// The texts are compared after ASCII lowering; an unrecognised text means the default (Keep, Mean).
SortOrder parse_sort_order(std::string_view text);
SortKey parse_sort_key(std::string_view text);

// The key of one row: NaN when a value statistic finds no value that is not NaN. `scratch`
// holds the row's values while the key is computed, so that rows need no allocation each.
double row_sort_key(SortKey key, std::span<const float> values, const Region& region,
                    std::vector<double>& scratch);

// For Ascend or Descend, reorders the rows of every group by their key, stably, NaN keys last.
// Rows never leave their group. Other orders leave the matrix as it is.
void sort_rows(ScoreMatrix& matrix, const Params& params);

}  // namespace orsimo

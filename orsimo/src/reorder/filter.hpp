// The --skipZeros filter: removes rows without values or whose values average to zero.
#pragma once

#include "orsimo/src/reorder/row_order.hpp"
#include "orsimo/src/rows/score_matrix.hpp"

namespace orsimo {

// Removes such rows from `order`, which keeps its order otherwise.
void filter_zero_rows(const ScoreMatrix& matrix, RowOrder& order);

}  // namespace orsimo

// Ordering the rows of each group by one statistic (--sortRegions, --sortUsing).
#pragma once

#include "matrix/score_matrix.hpp"
#include "params.hpp"

namespace orsimo {

void sort_rows(ScoreMatrix& matrix, const Params& params);

}  // namespace orsimo

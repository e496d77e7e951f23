// The --skipZeros filter: removes rows without values or whose values average to zero.
#pragma once

#include "matrix/score_matrix.hpp"
#include "params.hpp"

namespace orsimo {

// Writes its progress line unless quiet.
void filter_zero_rows(ScoreMatrix& matrix, const Params& params);

}  // namespace orsimo

// The group structure of the rows: boundaries and one label per run of rows of one group.
#pragma once

#include <string>
#include <vector>

#include "orsimo/src/rows/score_matrix.hpp"

namespace orsimo {

void compute_group_boundaries(ScoreMatrix& matrix);
std::vector<std::string> row_group_labels(const ScoreMatrix& matrix);

}  // namespace orsimo

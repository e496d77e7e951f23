// The order of the matrix rows that the outputs see, as one list of row positions. Collecting the
// rows by group, the zero-row filter and the sort each refine the list; it is then applied once,
// moving every kept row's values and region straight to their final place.
#pragma once

#include <cstddef>
#include <vector>

#include "orsimo/src/rows/score_matrix.hpp"

namespace orsimo {

// The rows to keep, by their position in the matrix, in their new order.
using RowOrder = std::vector<std::size_t>;

// Makes row order[i] the matrix's row i for every i and drops the rows that `order` does not name
// (its positions are distinct and below matrix.rows()); the group boundaries follow. The rows move
// in place: besides `order` itself, one row of values is held aside at a time.
void apply_row_order(ScoreMatrix& matrix, RowOrder order);

}  // namespace orsimo

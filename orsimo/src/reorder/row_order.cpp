#include "orsimo/src/reorder/row_order.hpp"

#include <algorithm>
#include <utility>

#include "orsimo/src/reorder/groups.hpp"

namespace orsimo {
namespace {

// Appends the rows that `order` leaves out, so that it names every row once; the dropped rows then
// end up behind the kept ones.
void add_dropped_rows(RowOrder& order, std::size_t rows) {
  std::vector<bool> kept(rows);
  for (const std::size_t r : order) kept[r] = true;
  for (std::size_t r = 0; r < rows; ++r) {
    if (!kept[r]) order.push_back(r);
  }
}

}  // namespace

void apply_row_order(ScoreMatrix& matrix, RowOrder order) {
  const std::size_t rows = matrix.rows();
  const std::size_t kept = order.size();
  const std::size_t cols = matrix.cols;
  add_dropped_rows(order, rows);

  // Every cycle of the permutation is followed once: position j takes row order[j], which frees
  // position order[j] for the next step, until the cycle comes back to its start, which takes the
  // row held aside. A visited position is marked by order[j] == j.
  float* values = matrix.values.data();
  std::vector<float> held(cols);
  for (std::size_t start = 0; start < rows; ++start) {
    if (order[start] == start) continue;
    std::copy_n(values + start * cols, cols, held.begin());
    Region held_region = std::move(matrix.regions[start]);
    std::size_t j = start;
    while (order[j] != start) {
      const std::size_t from = order[j];
      std::copy_n(values + from * cols, cols, values + j * cols);
      matrix.regions[j] = std::move(matrix.regions[from]);
      order[j] = j;
      j = from;
    }
    std::copy_n(held.begin(), cols, values + j * cols);
    matrix.regions[j] = std::move(held_region);
    order[j] = j;
  }
  matrix.values.resize(kept * cols);
  matrix.regions.resize(kept);
  compute_group_boundaries(matrix);
}

}  // namespace orsimo

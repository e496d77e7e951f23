#include "orsimo/src/reorder/row_order.hpp"

#include <algorithm>
#include <utility>

#include "orsimo/src/reorder/groups.hpp"

namespace orsimo {
void apply_row_order(ScoreMatrix& matrix, RowOrder order) {
  const std::size_t kept = order.size();
  const std::size_t cols = matrix.cols;
  float* values = matrix.values.data();
  const auto move_row = [&](std::size_t from, std::size_t to) {
    std::copy_n(values + from * cols, cols, values + to * cols);
    matrix.regions[to] = std::move(matrix.regions[from]);
  };
  // Only kept rows move, each once; a position that is done is marked by order[j] == j.
  // A position below `kept` whose row is dropped is free: filling it frees the position of the
  // row it took, and so on along a chain that ends at a position past `kept`, which needs no
  // row.
  std::vector<bool> is_kept(matrix.rows());
  for (const std::size_t r : order) is_kept[r] = true;
  for (std::size_t start = 0; start < kept; ++start) {
    if (is_kept[start]) continue;
    for (std::size_t j = start; j < kept && order[j] != j;) {
      const std::size_t from = order[j];
      move_row(from, j);
      order[j] = j;
      j = from;
    }
  }
  // What is left are cycles among the kept positions: position j takes row order[j], which frees
  // position order[j] for the next step, until the cycle comes back to its start, which takes the
  // row held aside.
  std::vector<float> held(cols);
  for (std::size_t start = 0; start < kept; ++start) {
    if (order[start] == start) continue;
    std::copy_n(values + start * cols, cols, held.begin());
    Region held_region = std::move(matrix.regions[start]);
    std::size_t j = start;
    while (order[j] != start) {
      const std::size_t from = order[j];
      move_row(from, j);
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

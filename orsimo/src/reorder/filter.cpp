#include "orsimo/src/reorder/filter.hpp"

#include <cmath>
#include <cstdio>

#include <fmt/format.h>

namespace orsimo {

namespace {

// A row stays when it has a value and the mean of its values is not zero; a NaN mean (both
// infinities present) is not zero either, so such a row stays.
bool keeps_row(const float* row, std::size_t cols) {
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t c = 0; c < cols; ++c) {
    if (std::isnan(row[c])) continue;
    sum += static_cast<double>(row[c]);
    ++count;
  }
  if (count == 0) return false;
  return sum / static_cast<double>(count) != 0.0;
}

}  // namespace

void filter_zero_rows(const ScoreMatrix& matrix, RowOrder& order, const Params& params) {
  const std::size_t cols = matrix.cols;
  std::erase_if(order,
                [&](std::size_t r) { return !keeps_row(matrix.values.data() + r * cols, cols); });
  if (!params.quiet) fmt::print(stderr, "[orsimo] After --skipZeros: {} row(s)\n", order.size());
}

}  // namespace orsimo

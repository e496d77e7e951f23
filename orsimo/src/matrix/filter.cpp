#include "matrix/filter.hpp"

#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "matrix/groups.hpp"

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

void filter_zero_rows(ScoreMatrix& matrix, const Params& params) {
  const std::size_t rows = matrix.rows();
  const std::size_t cols = matrix.cols;
  std::vector<char> keep(rows);
  std::size_t kept = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    keep[r] = keeps_row(matrix.values.data() + r * cols, cols);
    kept += keep[r] ? 1 : 0;
  }

  std::vector<float> values(kept * cols);
  std::vector<Region> regions;
  regions.reserve(kept);
  float* next = values.data();
  for (std::size_t r = 0; r < rows; ++r) {
    if (!keep[r]) continue;
    next = std::copy_n(matrix.values.data() + r * cols, cols, next);
    regions.push_back(std::move(matrix.regions[r]));
  }
  matrix.values = std::move(values);
  matrix.regions = std::move(regions);
  compute_group_boundaries(matrix);

  if (!params.quiet) fmt::print(stderr, "[orsimo] After --skipZeros: {} row(s)\n", matrix.rows());
}

}  // namespace orsimo

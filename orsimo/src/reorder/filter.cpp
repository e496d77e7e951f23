#include "orsimo/src/reorder/filter.hpp"

#include <optional>
#include <span>

#include "orsimo/src/row_mean.hpp"

namespace orsimo {

namespace {

// A row stays when it has a value and the mean of its values is not zero; a NaN mean (both
// infinities present) is not zero either, so such a row stays. The mean is compared in 64 bits:
// a mean of tiny values can be zero only as a 32-bit float.
bool keeps_row(std::span<const float> row) {
  const std::optional<double> mean = mean_of_numbers(row);
  return mean && *mean != 0.0;
}

}  // namespace

void filter_zero_rows(const ScoreMatrix& matrix, RowOrder& order) {
  std::erase_if(order, [&](std::size_t r) { return !keeps_row(matrix.row(r)); });
}

}  // namespace orsimo

// The program's one mean of a row's values, for the zero-row filter and the matrix's row texts.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

namespace orsimo {

// The mean of the values that are not NaN, summed in 64 bits from +0.0; nothing without such a
// value.
inline std::optional<double> mean_of_numbers(std::span<const float> values) {
  double sum = 0.0;
  std::size_t count = 0;
  for (const float v : values) {
    if (std::isnan(v)) continue;
    sum += static_cast<double>(v);
    ++count;
  }
  if (count == 0) return std::nullopt;
  return sum / static_cast<double>(count);
}

}  // namespace orsimo

#include "orsimo/src/rows/finish_row.hpp"

#include <cmath>
#include <limits>

namespace orsimo {

bool finish_row(std::span<float> row, const Params& params) {
  if (params.missing_data_as_zero) {
    for (float& v : row) {
      if (std::isnan(v)) v = 0.0f;
    }
  }
  // The thresholds compare in 32-bit floats, like the values they test; a NaN threshold removes
  // no row because every comparison with it is false.
  if (params.min_threshold) {
    float low = std::numeric_limits<float>::infinity();
    for (const float v : row) {
      if (!std::isnan(v) && v < low) low = v;
    }
    if (low <= static_cast<float>(*params.min_threshold)) return false;
  }
  if (params.max_threshold) {
    float high = -std::numeric_limits<float>::infinity();
    for (const float v : row) {
      if (!std::isnan(v) && v > high) high = v;
    }
    if (high >= static_cast<float>(*params.max_threshold)) return false;
  }
  if (params.scale != 1.0) {
    const auto factor = static_cast<float>(params.scale);
    for (float& v : row) v = v * factor;
  }
  return true;
}

}  // namespace orsimo

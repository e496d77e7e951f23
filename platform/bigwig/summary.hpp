// The summary of values over bases that the total summary and every zoom record keep.
#pragma once

#include <cstdint>
#include <limits>

namespace platform::bigwig {

// Bases covered, extremes, sum and sum of squares (each value weighted by its bases), in double
// precision.
struct Summary {
  std::uint64_t bases = 0;
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  double sum = 0.0;
  double sum_squares = 0.0;

  void add(std::uint32_t length, float value) {
    const double v = value;
    const double n = length;
    bases += length;
    if (v < min) min = v;
    if (v > max) max = v;
    sum += v * n;
    sum_squares += v * v * n;
  }
};

}  // namespace platform::bigwig

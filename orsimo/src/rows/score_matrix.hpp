// The matrix that every output is written from, and what became of each of its rows.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "orsimo/src/regions/region.hpp"

namespace orsimo {

// What became of one region's row, whose values the row computation wrote into the matrix.
struct RowResult {
  bool removed = false;  // a threshold removed the row
  bool no_data = false;  // no value was a number before the row was finished
};

struct ScoreMatrix {
  std::vector<float> values;  // row-major, cols values per row
  std::vector<Region> regions;
  std::vector<std::size_t> group_boundaries;
  std::vector<std::string> groups;
  std::size_t cols = 0;

  std::size_t rows() const { return regions.size(); }
  std::span<const float> row(std::size_t r) const { return {values.data() + r * cols, cols}; }
};

}  // namespace orsimo

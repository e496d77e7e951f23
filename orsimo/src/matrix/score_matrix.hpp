// The gathered matrix that all outputs are written from, and the row results it is built from.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bed_reader.hpp"

namespace orsimo {

// One region's row: absent values when a threshold removed it.
struct RowResult {
  std::optional<std::vector<float>> values;
  std::size_t region_index = 0;
  bool no_data = false;
};

struct ScoreMatrix {
  std::vector<float> values;  // row-major, cols values per row
  std::vector<Region> regions;
  std::vector<std::size_t> group_boundaries;
  std::vector<std::string> groups;
  std::size_t cols = 0;

  std::size_t rows() const { return regions.size(); }
};

}  // namespace orsimo

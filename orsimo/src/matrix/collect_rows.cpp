/*
 * Gathers per-region results into a ScoreMatrix. Rows without values are dropped, and the rest are
 * ordered by group and then by region index. Their values are laid out one row after another at
 * exactly `cols` columns each, and the no-data count is printed to stderr unless quiet.
 */
#include <algorithm>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "matrix/compute.hpp"
#include "matrix/groups.hpp"

namespace orsimo {

ScoreMatrix collect_rows(std::vector<RowResult> rows, const std::vector<Region>& regions,
                         const std::vector<std::string>& groups, std::size_t cols,
                         const Params& params) {
  std::vector<std::size_t> kept;
  kept.reserve(rows.size());
  std::size_t no_data = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A row with no values vector is left out. A kept row flagged no_data still enters the matrix
    // and is counted.
    if (!rows[i].values) continue;
    kept.push_back(i);
    if (rows[i].no_data) ++no_data;
  }
  // Region indexes are distinct, so (group, region index) orders the rows completely.
  std::sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
    const std::size_t group_a = regions[rows[a].region_index].group;
    const std::size_t group_b = regions[rows[b].region_index].group;
    if (group_a != group_b) return group_a < group_b;
    return rows[a].region_index < rows[b].region_index;
  });

  ScoreMatrix matrix;
  matrix.values.reserve(kept.size() * cols);
  matrix.regions.reserve(kept.size());
  for (const std::size_t i : kept) {
    std::vector<float>& values = *rows[i].values;
    // Each row is cut or padded with NaN to exactly cols values, so row r starts at r * cols. For
    // example, 8 values with cols 10 get two NaNs.
    const std::size_t count = std::min(values.size(), cols);
    matrix.values.insert(matrix.values.end(), values.begin(),
                         values.begin() + static_cast<std::ptrdiff_t>(count));
    matrix.values.resize(matrix.values.size() + (cols - count),
                         std::numeric_limits<float>::quiet_NaN());
    // Swapping with an empty vector frees each row's storage as soon as it has been copied.
    std::vector<float>().swap(values);
    matrix.regions.push_back(regions[rows[i].region_index]);
  }
  matrix.groups = groups;
  matrix.cols = cols;
  // Called once rows, groups and cols are all in place.
  compute_group_boundaries(matrix);
  if (!params.quiet) {
    fmt::print(stderr, "[orsimo] Built matrix: {} rows x {} cols ({} dropped due to no data)\n",
               matrix.rows(), cols, no_data);
  }
  return matrix;
}

}  // namespace orsimo

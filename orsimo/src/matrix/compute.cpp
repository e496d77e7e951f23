#include "matrix/compute.hpp"

namespace orsimo {

std::vector<RowResult> compute_rows(platform::ThreadPool&, const std::vector<Region>& regions,
                                    const Params&, const std::vector<ScoreFile>&,
                                    const std::vector<std::string>&, std::int64_t) {
  std::vector<RowResult> rows(regions.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].region_index = i;
  return rows;
}

ScoreMatrix collect_rows(std::vector<RowResult>, const std::vector<Region>&,
                         const std::vector<std::string>& groups, std::size_t cols, const Params&) {
  ScoreMatrix matrix;
  matrix.groups = groups;
  matrix.cols = cols;
  matrix.group_boundaries = {0, 0};
  return matrix;
}

}  // namespace orsimo

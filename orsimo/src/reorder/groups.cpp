/*
 * Derives the group structure of the rows in their current order: a boundary wherever the group
 * index changes, and one label per run.
 */
#include "orsimo/src/reorder/groups.hpp"

#include <fmt/format.h>

namespace orsimo {

void compute_group_boundaries(ScoreMatrix& matrix) {
  const auto& regions = matrix.regions;
  auto& boundaries = matrix.group_boundaries;
  boundaries.clear();
  boundaries.push_back(0);
  for (std::size_t i = 1; i < regions.size(); ++i) {
    // Groups 0,0,1,0 give boundaries 0,2,3,4, so a group split into two runs counts twice.
    if (regions[i].group != regions[i - 1].group) boundaries.push_back(i);
  }
  boundaries.push_back(regions.size());
}

std::vector<std::string> row_group_labels(const ScoreMatrix& matrix) {
  std::vector<std::string> labels;
  const auto& regions = matrix.regions;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (i > 0 && regions[i].group == regions[i - 1].group) continue;
    const std::size_t g = regions[i].group;
    // An index beyond the labels is named from its number, such as group_3.
    labels.push_back(g < matrix.groups.size() ? matrix.groups[g] : fmt::format("group_{}", g));
  }
  return labels;
}

}  // namespace orsimo

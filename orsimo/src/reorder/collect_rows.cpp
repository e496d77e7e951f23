#include "orsimo/src/reorder/collect_rows.hpp"

#include <algorithm>

namespace orsimo {

CollectedRows collect_rows(std::span<const RowResult> rows, const std::vector<Region>& regions) {
  // Rows are counted into their group, so a group's rows keep the regions' order.
  std::size_t groups = 0;
  for (const Region& region : regions) groups = std::max(groups, region.group + 1);
  std::vector<std::size_t> next(groups + 1, 0);
  CollectedRows collected;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].removed) continue;
    ++next[regions[i].group + 1];
    if (rows[i].no_data) ++collected.no_data;
  }
  for (std::size_t g = 1; g <= groups; ++g) next[g] += next[g - 1];
  collected.order.resize(next[groups]);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].removed) collected.order[next[regions[i].group]++] = i;
  }
  return collected;
}

}  // namespace orsimo

#include "orsimo/src/reorder/collect_rows.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

namespace orsimo {

RowOrder collect_rows(std::span<const RowResult> rows, const std::vector<Region>& regions,
                      std::size_t cols, const Params& params) {
  // Rows are counted into their group, so a group's rows keep the regions' order.
  std::size_t groups = 0;
  for (const Region& region : regions) groups = std::max(groups, region.group + 1);
  std::vector<std::size_t> next(groups + 1, 0);
  std::size_t no_data = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].removed) continue;
    ++next[regions[i].group + 1];
    if (rows[i].no_data) ++no_data;
  }
  for (std::size_t g = 1; g <= groups; ++g) next[g] += next[g - 1];
  RowOrder order(next[groups]);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].removed) order[next[regions[i].group]++] = i;
  }

  if (!params.quiet) {
    fmt::print(stderr, "[orsimo] Built matrix: {} rows x {} cols ({} dropped due to no data)\n",
               order.size(), cols, no_data);
  }
  return order;
}

}  // namespace orsimo

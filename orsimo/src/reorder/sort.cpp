/*
 * Computes one key per kept row and stably sorts the row order within each run of one group, so
 * rows never cross group runs and rows with equal keys keep their order.
 */
#include "orsimo/src/reorder/sort.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "orsimo/src/median.hpp"
#include "orsimo/src/stable_sort.hpp"

namespace orsimo {

double row_sort_key(SortKey key, std::span<const float> values, const Region& region,
                    SortKeyScratch& scratch) {
  // The length key uses only the blocks, not the row's values. Summing in 128 bits avoids
  // overflow, and the total is then rounded to a double.
  if (key == SortKey::RegionLength) {
    // Wide enough for any blocks the region files can hold, so no length wraps around.
    __int128 length = 0;
    for (const Interval& block : region.blocks) length += __int128{block.end} - block.start;
    return static_cast<double>(length);
  }
  std::vector<double>& x = scratch.numbers;
  x.clear();
  for (const float v : values) {
    if (!std::isnan(v)) x.push_back(static_cast<double>(v));
  }
  // A row whose values are all NaN gets a NaN key, which sorts last.
  if (x.empty()) return std::numeric_limits<double>::quiet_NaN();
  switch (key) {
    case SortKey::Median:
      return median_of(std::span<double>(x), scratch.merge);
    case SortKey::Max: {
      double best = -std::numeric_limits<double>::infinity();
      for (const double v : x) best = std::max(best, v);
      return best;
    }
    case SortKey::Min: {
      double best = std::numeric_limits<double>::infinity();
      for (const double v : x) best = std::min(best, v);
      return best;
    }
    case SortKey::Sum:
    case SortKey::Mean: {
      // Starting at -0.0 keeps a sum of only negative zeros at -0.0, where 0.0 would give +0.0.
      double sum = -0.0;
      for (const double v : x) sum += v;
      return key == SortKey::Sum ? sum : sum / static_cast<double>(x.size());
    }
    case SortKey::RegionLength:
      break;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

void sort_rows(const ScoreMatrix& matrix, RowOrder& order, SortOrder sort_order, SortKey key) {
  // Any other sort order leaves `order` as it is.
  if (sort_order != SortOrder::Ascend && sort_order != SortOrder::Descend) return;
  const std::size_t cols = matrix.cols;

  // Keys by row position; only the rows in `order` get one.
  std::vector<double> keys(matrix.rows());
  SortKeyScratch scratch;
  scratch.numbers.reserve(cols);
  for (const std::size_t r : order) {
    keys[r] = row_sort_key(key, matrix.row(r), matrix.regions[r], scratch);
  }

  const bool ascend = sort_order == SortOrder::Ascend;
  const auto before = [&](std::size_t a, std::size_t c) {
    const double ka = keys[a];
    const double kc = keys[c];
    // NaN keys go last in both directions: before(NaN, x) is false and before(x, NaN) is true, and
    // two NaN rows keep their order.
    if (std::isnan(ka)) return false;
    if (std::isnan(kc)) return true;
    return ascend ? ka < kc : ka > kc;
  };
  // Each run of rows of one group is sorted on its own.
  std::vector<std::size_t> buffer;
  // Runs are found by consecutive equal groups, so a group split across runs is sorted separately
  // in each run.
  for (std::size_t begin = 0; begin < order.size();) {
    const std::size_t group = matrix.regions[order[begin]].group;
    std::size_t end = begin + 1;
    while (end < order.size() && matrix.regions[order[end]].group == group) ++end;
    stable_sort(std::span(order).subspan(begin, end - begin), before, buffer);
    begin = end;
  }
}

}  // namespace orsimo

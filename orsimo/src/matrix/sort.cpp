/*
 * Reorders a matrix's rows inside each group by a per-row statistic chosen from text options,
 * keeping ties and NaN keys in a fixed order. sort_rows parses the order and the key, then
 * computes one key per row with row_sort_key, reusing one scratch vector. It sorts a permutation
 * of row indices inside each group range with stable_sort_small, then rebuilds the value array and
 * region list in that order. The group boundaries are recomputed from the reordered matrix at the
 * end.
 */
#include "matrix/sort.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "matrix/groups.hpp"
#include "platform/text/ascii_case.hpp"

namespace orsimo {

namespace {

// Short ranges go through insertion sort, longer ones through a general stable sort; both keep
// equal elements in their order, so the result is the same either way.
constexpr std::ptrdiff_t kInsertionSortLimit = 20;

template <class It, class Less>
void stable_sort_small(It first, It last, Less less) {
  if (last - first > kInsertionSortLimit) {
    std::stable_sort(first, last, less);
    return;
  }
  // Insertion sort shifts a predecessor only while the item is strictly less than it, so equal
  // elements keep their order. The loop starts at first + 1 only for a non-empty range, so it
  // never steps past last.
  for (It i = first + (first == last ? 0 : 1); i < last; ++i) {
    auto item = std::move(*i);
    It j = i;
    for (; j > first && less(item, *(j - 1)); --j) *j = std::move(*(j - 1));
    *j = std::move(item);
  }
}

// Called only with at least one value. For example, {3, 1, 2} sorts to 1, 2, 3 and gives 2, and
// {4, 1, 3, 2} gives (2 + 3) * 0.5 = 2.5.
double median_of(std::vector<double>& x) {
  stable_sort_small(x.begin(), x.end(), std::less<double>());
  const std::size_t n = x.size();
  if (n % 2 == 1) return x[n / 2];
  return (x[n / 2 - 1] + x[n / 2]) * 0.5;
}

}  // namespace

SortOrder parse_sort_order(std::string_view text) {
  const std::string lowered = platform::ascii_lower(text);
  if (lowered == "no") return SortOrder::No;
  if (lowered == "ascend") return SortOrder::Ascend;
  if (lowered == "descend") return SortOrder::Descend;
  return SortOrder::Keep;
}

SortKey parse_sort_key(std::string_view text) {
  const std::string lowered = platform::ascii_lower(text);
  if (lowered == "median") return SortKey::Median;
  if (lowered == "max") return SortKey::Max;
  if (lowered == "min") return SortKey::Min;
  if (lowered == "sum") return SortKey::Sum;
  if (lowered == "region_length") return SortKey::RegionLength;
  return SortKey::Mean;
}

double row_sort_key(SortKey key, std::span<const float> values, const Region& region,
                    std::vector<double>& scratch) {
  // Region length ignores the values and sums the block lengths: blocks [100, 150) and [200, 260)
  // give 50 + 60 = 110. So this key is never NaN, even for a row that is all NaN.
  if (key == SortKey::RegionLength) {
    std::int64_t length = 0;
    for (const Interval& block : region.blocks) length += block.end - block.start;
    return static_cast<double>(length);
  }
  std::vector<double>& x = scratch;
  x.clear();
  for (const float v : values) {
    if (!std::isnan(v)) x.push_back(static_cast<double>(v));
  }
  if (x.empty()) return std::numeric_limits<double>::quiet_NaN();
  switch (key) {
    case SortKey::Median:
      return median_of(x);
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
      // Starting from -0.0 keeps the sign of a sum of zeros: a row of only -0.0 sums to -0.0,
      // while any +0.0 in it makes the sum +0.0.
      double sum = -0.0;
      for (const double v : x) sum += v;
      return key == SortKey::Sum ? sum : sum / static_cast<double>(x.size());
    }
    case SortKey::RegionLength:
      break;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

void sort_rows(ScoreMatrix& matrix, const Params& params) {
  const SortOrder order = parse_sort_order(params.sort_regions);
  if (order != SortOrder::Ascend && order != SortOrder::Descend) return;
  const std::size_t rows = matrix.rows();
  if (rows == 0) return;
  const SortKey key = parse_sort_key(params.sort_using);
  const std::size_t cols = matrix.cols;

  std::vector<double> keys(rows);
  std::vector<double> scratch;
  scratch.reserve(cols);
  for (std::size_t r = 0; r < rows; ++r) {
    keys[r] = row_sort_key(key, std::span(matrix.values.data() + r * cols, cols), matrix.regions[r],
                           scratch);
  }

  const bool ascend = order == SortOrder::Ascend;
  // A NaN key is never before anything and every number is before NaN, so NaN rows go last in both
  // directions. Two NaN rows compare as equal and keep their order.
  const auto before = [&](std::size_t a, std::size_t c) {
    const double ka = keys[a];
    const double kc = keys[c];
    if (std::isnan(ka)) return false;
    if (std::isnan(kc)) return true;
    return ascend ? ka < kc : ka > kc;
  };
  std::vector<std::size_t> order_of_rows(rows);
  for (std::size_t r = 0; r < rows; ++r) order_of_rows[r] = r;
  const auto& bounds = matrix.group_boundaries;
  // Each group is the half-open range [bounds[g], bounds[g + 1]), and rows are permuted only
  // inside it, so no row crosses a group edge.
  for (std::size_t g = 0; g + 1 < bounds.size(); ++g) {
    const std::size_t begin = bounds[g];
    const std::size_t end = bounds[g + 1];
    if (end <= begin) continue;
    stable_sort_small(order_of_rows.begin() + static_cast<std::ptrdiff_t>(begin),
                      order_of_rows.begin() + static_cast<std::ptrdiff_t>(end), before);
  }

  // The rows are copied into fresh storage in permuted order. The regions are moved out, so the
  // old list holds moved-from entries until it is replaced.
  std::vector<float> values(rows * cols);
  std::vector<Region> regions;
  regions.reserve(rows);
  float* next = values.data();
  for (const std::size_t r : order_of_rows) {
    next = std::copy_n(matrix.values.data() + r * cols, cols, next);
    regions.push_back(std::move(matrix.regions[r]));
  }
  matrix.values = std::move(values);
  matrix.regions = std::move(regions);
  compute_group_boundaries(matrix);
}

}  // namespace orsimo

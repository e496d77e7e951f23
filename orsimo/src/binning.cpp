/*
 * Reduces a zone's per-base float scores to a set number of bins. bin_zone cuts the span at edges
 * computed in double, and bin_statistic reduces each bin with the chosen AverageType. NaN marks a
 * missing base; every statistic skips NaNs and gives NaN when none remain. The median sorts the
 * non-missing values in a BinScratch, so a caller that reuses it keeps the buffers' capacity
 * across bins.
 */
#include "binning.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orsimo {
namespace {

constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();
constexpr std::size_t kInsertionSortMax = 20;

float mean_of(std::span<const float> bases) {
  // Starting from -0.0 keeps a sum of only -0.0 values at -0.0. A +0.0 start would give +0.0,
  // since -0.0 + +0.0 is +0.0.
  float sum = -0.0f;
  std::uint64_t count = 0;
  for (const float v : bases) {
    if (std::isnan(v)) continue;
    sum = sum + v;
    ++count;
  }
  return count == 0 ? kMissing : sum / static_cast<float>(count);
}

float sum_of(std::span<const float> bases) {
  float sum = -0.0f;
  bool any = false;
  for (const float v : bases) {
    if (std::isnan(v)) continue;
    sum = sum + v;
    any = true;
  }
  return any ? sum : kMissing;
}

// -0.0 counts as smaller than +0.0, which plain comparison does not see.
float min_of(std::span<const float> bases) {
  // The `any` flag, not the starting infinity, tells an all-NaN bin apart from one whose minimum
  // really is +infinity.
  float low = std::numeric_limits<float>::infinity();
  bool any = false;
  for (const float v : bases) {
    if (std::isnan(v)) continue;
    if (v < low || (v == low && std::signbit(v))) low = v;
    any = true;
  }
  return any ? low : kMissing;
}

float max_of(std::span<const float> bases) {
  float high = -std::numeric_limits<float>::infinity();
  bool any = false;
  for (const float v : bases) {
    if (std::isnan(v)) continue;
    // Mirrors min_of: among equal values, +0.0 replaces -0.0.
    if (v > high || (v == high && !std::signbit(v))) high = v;
    any = true;
  }
  return any ? high : kMissing;
}

// Population standard deviation around the mean of the same values.
float std_of(std::span<const float> bases) {
  // No value gives 0 / 0, so NaN, like the mean of both infinities does.
  const float mean = mean_of(bases);
  float squares = -0.0f;
  std::uint64_t count = 0;
  for (const float v : bases) {
    if (std::isnan(v)) continue;
    const float d = v - mean;
    const float square = d * d;
    squares = squares + square;
    ++count;
  }
  return std::sqrt(squares / static_cast<float>(count));
}

// Stable: an element moves only past elements strictly greater than it.
void insertion_sort(float* values, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i) {
    const float v = values[i];
    std::size_t j = i;
    // The strict < leaves equal values in their original order.
    while (j > 0 && v < values[j - 1]) {
      values[j] = values[j - 1];
      --j;
    }
    values[j] = v;
  }
}

// Stable merge sort; `buffer` holds at least n / 2 values.
void merge_sort(float* values, std::size_t n, float* buffer) {
  if (n <= kInsertionSortMax) {
    insertion_sort(values, n);
    return;
  }
  const std::size_t half = n / 2;
  merge_sort(values, half, buffer);
  merge_sort(values + half, n - half, buffer);
  // Only the left half is copied out, which is why the buffer needs n / 2 values. The write
  // position never passes the next unread right value. Right values left over at the end are
  // already in place, so only the left tail is copied back.
  std::copy(values, values + half, buffer);
  std::size_t left = 0, right = half, out = 0;
  while (left < half && right < n) {
    // Equal values keep their order: the right one goes first only when strictly smaller.
    values[out++] = values[right] < buffer[left] ? values[right++] : buffer[left++];
  }
  while (left < half) values[out++] = buffer[left++];
}

float median_of(std::span<const float> bases, BinScratch& scratch) {
  std::vector<float>& sorted = scratch.values;
  sorted.clear();
  for (const float v : bases) {
    if (!std::isnan(v)) sorted.push_back(v);
  }
  const std::size_t n = sorted.size();
  if (n == 0) return kMissing;
  // A single value needs no sorting.
  if (n == 1) return sorted[0];
  if (n <= kInsertionSortMax) {
    insertion_sort(sorted.data(), n);
  } else {
    // The buffer grows to n only when it is smaller than n / 2; otherwise it keeps the size left
    // from earlier bins.
    if (scratch.merge.size() < n / 2) scratch.merge.resize(n);
    merge_sort(sorted.data(), n, scratch.merge.data());
  }
  // For an odd count the middle value is the median. For {1, 2, 3, 4} the result is (2 + 3) * 0.5
  // = 2.5.
  if (n % 2 == 1) return sorted[n / 2];
  const float pair = sorted[n / 2 - 1] + sorted[n / 2];
  return pair * 0.5f;
}

}  // namespace

// Edge i is offset + i * length / bins, computed in double and truncated. For example, offset 100,
// length 25, 10 bins and i 3 give 2.5 * 3 + 100 = 107.5, which truncates to 107.
std::uint64_t bin_edge(std::uint64_t offset, std::uint64_t length, std::uint64_t bins,
                       std::uint64_t i) {
  const double width = static_cast<double>(length) / static_cast<double>(bins);
  const double step = width * static_cast<double>(i);
  const double x = step + static_cast<double>(offset);
  return static_cast<std::uint64_t>(x);
}

float bin_statistic(std::span<const float> bases, AverageType type, BinScratch& scratch) {
  switch (type) {
    case AverageType::Mean:
      return mean_of(bases);
    case AverageType::Median:
      return median_of(bases, scratch);
    case AverageType::Min:
      return min_of(bases);
    case AverageType::Max:
      return max_of(bases);
    case AverageType::Sum:
      return sum_of(bases);
    case AverageType::Std:
      return std_of(bases);
  }
  return kMissing;
}

void bin_zone(std::span<const float> values, std::uint64_t offset, std::uint64_t length,
              std::uint64_t bins, AverageType type, std::span<float> out, BinScratch& scratch) {
  const std::uint64_t total = values.size();
  const double width = static_cast<double>(length) / static_cast<double>(bins);
  const double base = static_cast<double>(offset);
  // Edges use the same double formula as bin_edge; this is edge 0.
  std::uint64_t start = static_cast<std::uint64_t>(width * 0.0 + base);
  for (std::uint64_t i = 0; i < bins; ++i) {
    // The last bin ends exactly at offset + length, not at a rounded double edge.
    std::uint64_t next = offset + length;
    if (i + 1 < bins) {
      const double step = width * static_cast<double>(i + 1);
      const double x = step + base;
      next = static_cast<std::uint64_t>(x);
    }
    // A bin that starts at or past the end of the values is missing.
    if (start >= total) {
      out[i] = kMissing;
    } else {
      // Each bin reads at least one value and never reads past total. For example, length 5 over
      // 10 bins gives edges 0, 0, 1, 1, …, so bins 0 and 1 both read value 0.
      const std::uint64_t end = std::min(std::max(next, start + 1), total);
      out[i] = bin_statistic(values.subspan(start, end - start), type, scratch);
    }
    // The next bin starts at this bin's computed edge, not at `end`, so a bin widened to one value
    // does not shift the bins after it.
    start = next;
  }
}

// A convenience form that makes its own output and scratch for one call.
std::vector<float> bin_zone(std::span<const float> values, std::uint64_t offset,
                            std::uint64_t length, std::uint64_t bins, AverageType type) {
  std::vector<float> out(bins);
  BinScratch scratch;
  bin_zone(values, offset, length, bins, type, out, scratch);
  return out;
}

}  // namespace orsimo

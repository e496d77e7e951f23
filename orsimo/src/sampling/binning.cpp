#include "orsimo/src/sampling/binning.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

#include "orsimo/src/median.hpp"
#include "orsimo/src/regions/coordinates.hpp"
#include "orsimo/src/stable_sort.hpp"

namespace orsimo {
namespace {

constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();

// Bins computed side by side. Each bin's statistic is still one chain of operations in position
// order, but the chains of neighbouring bins are independent, so the processor runs them together
// instead of waiting on one addition after the other.
constexpr std::size_t kLanes = 4;

inline bool is_number(float v) {
  return v == v;
}

// A bin may hold more gap positions than 32 bits count.
struct SumState {
  float sum = -0.0f;
  std::uint64_t count = 0;
};

inline void add_to_sum(SumState& state, float v) {
  if (is_number(v)) {
    state.sum = state.sum + v;
    ++state.count;
  }
}

// Every op takes a bin's values one by one with add(), and with add_zeros(count) a run of `count`
// zeros, with the same result as adding them one by one.
struct SumOp {
  using State = SumState;
  State init(std::size_t) const { return {}; }
  void add(State& state, float v) const { add_to_sum(state, v); }
  // After the first zero, adding another changes nothing but the count.
  void add_zeros(State& state, std::uint64_t count) const {
    state.sum = state.sum + 0.0f;
    state.count += count;
  }
};

struct MeanOp : SumOp {
  float finish(const State& s) const {
    return s.count == 0 ? kMissing : s.sum / static_cast<float>(s.count);
  }
};

struct TotalOp : SumOp {
  float finish(const State& s) const { return s.count == 0 ? kMissing : s.sum; }
};

struct ExtremeState {
  float value;
  bool any = false;
};

// -0.0 counts as smaller than +0.0, which plain comparison does not see. NaN compares false.
struct MinOp {
  using State = ExtremeState;
  State init(std::size_t) const { return {std::numeric_limits<float>::infinity()}; }
  void add(State& s, float v) const {
    s.value = (v < s.value || (v == s.value && std::signbit(v))) ? v : s.value;
    s.any = s.any || is_number(v);
  }
  void add_zeros(State& s, std::uint64_t) const { add(s, 0.0f); }
  float finish(const State& s) const { return s.any ? s.value : kMissing; }
};

struct MaxOp {
  using State = ExtremeState;
  State init(std::size_t) const { return {-std::numeric_limits<float>::infinity()}; }
  void add(State& s, float v) const {
    s.value = (v > s.value || (v == s.value && !std::signbit(v))) ? v : s.value;
    s.any = s.any || is_number(v);
  }
  void add_zeros(State& s, std::uint64_t) const { add(s, 0.0f); }
  float finish(const State& s) const { return s.any ? s.value : kMissing; }
};

// The second pass of the population standard deviation: squared distances from each lane's mean.
// No value gives 0 / 0, so NaN, as does a mean that is not a number (both infinities).
struct SquaresOp {
  const float* means;
  struct State {
    float mean;
    float squares = -0.0f;
    std::uint64_t count = 0;
  };
  State init(std::size_t lane) const { return {means[lane]}; }
  void add(State& s, float v) const {
    if (is_number(v)) {
      const float d = v - s.mean;
      const float square = d * d;
      s.squares = s.squares + square;
      ++s.count;
    }
  }
  // The same square added `count` times, one addition after the other. Once an addition leaves
  // the sum as it was, every later one does too, so a long run ends there: at the latest when the
  // square falls below half a unit of the sum's last digit, within about 2^25 additions.
  void add_zeros(State& s, std::uint64_t count) const {
    const float d = 0.0f - s.mean;
    const float square = d * d;
    for (std::uint64_t i = 0; i < count; ++i) {
      const float next = s.squares + square;
      if (std::bit_cast<std::uint32_t>(next) == std::bit_cast<std::uint32_t>(s.squares)) break;
      s.squares = next;
    }
    s.count += count;
  }
  float finish(const State& s) const { return std::sqrt(s.squares / static_cast<float>(s.count)); }
};

// The means of up to kLanes bins, NaN for a bin without values (0 / 0).
struct MeanForSquaresOp : SumOp {
  float finish(const State& s) const { return s.sum / static_cast<float>(s.count); }
};

// Runs `op` over the bins [starts[l], ends[l]) of N lanes, each in position order.
template <std::size_t N, class Op>
inline void run_lanes(const float* data, const std::uint64_t* starts, const std::uint64_t* ends,
                      float* out, const Op& op) {
  typename Op::State state[N];
  std::size_t length[N];
  std::size_t longest = 0;
  bool uniform = true;
#pragma GCC unroll 8
  for (std::size_t l = 0; l < N; ++l) {
    state[l] = op.init(l);
    length[l] = static_cast<std::size_t>(ends[l] - starts[l]);
    longest = std::max(longest, length[l]);
    uniform = uniform && length[l] == length[0];
  }
  if (uniform) {
    for (std::size_t j = 0; j < longest; ++j) {
#pragma GCC unroll 8
      for (std::size_t l = 0; l < N; ++l) op.add(state[l], data[starts[l] + j]);
    }
  } else {
    for (std::size_t j = 0; j < longest; ++j) {
#pragma GCC unroll 8
      for (std::size_t l = 0; l < N; ++l) {
        if (j < length[l]) op.add(state[l], data[starts[l] + j]);
      }
    }
  }
#pragma GCC unroll 8
  for (std::size_t l = 0; l < N; ++l) out[l] = op.finish(state[l]);
}

template <std::size_t N>
void std_lanes(const float* data, const std::uint64_t* starts, const std::uint64_t* ends,
               float* out) {
  float means[N];
  run_lanes<N>(data, starts, ends, means, MeanForSquaresOp{});
  run_lanes<N>(data, starts, ends, out, SquaresOp{means});
}

// The median of a bin's bases that are not NaN.
float bin_median(const float* bases, std::size_t count, BinScratch& scratch) {
  if (scratch.values.size() < count) scratch.values.resize(count);
  float* numbers = scratch.values.data();
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (is_number(bases[i])) numbers[n++] = bases[i];
  }
  return median_of(std::span<float>(numbers, n), scratch.merge);
}

template <std::size_t N>
void statistic_lanes(const float* data, const std::uint64_t* starts, const std::uint64_t* ends,
                     float* out, AverageType type, BinScratch& scratch) {
  switch (type) {
    case AverageType::Mean:
      return run_lanes<N>(data, starts, ends, out, MeanOp{});
    case AverageType::Sum:
      return run_lanes<N>(data, starts, ends, out, TotalOp{});
    case AverageType::Min:
      return run_lanes<N>(data, starts, ends, out, MinOp{});
    case AverageType::Max:
      return run_lanes<N>(data, starts, ends, out, MaxOp{});
    case AverageType::Std:
      return std_lanes<N>(data, starts, ends, out);
    case AverageType::Median:
      for (std::size_t l = 0; l < N; ++l) {
        out[l] =
            bin_median(data + starts[l], static_cast<std::size_t>(ends[l] - starts[l]), scratch);
      }
      return;
  }
}

// The integer part of a layout position computed in 64-bit floats (never negative), or
// 2^64 - 1 for a position beyond that.
std::uint64_t position_at(double x) {
  constexpr double kBeyond = 18446744073709551616.0;  // 2^64
  return x < kBeyond ? static_cast<std::uint64_t>(x) : std::numeric_limits<std::uint64_t>::max();
}

// Calls stored(begin, end) for the runs of stored indexes and in_gap(count) for the runs of gap
// positions among layout positions [first, last), in layout order, until one of them returns true.
template <class Stored, class InGap>
void walk(const LayoutValues& values, std::uint64_t first, std::uint64_t last, Stored&& stored,
          InGap&& in_gap) {
  auto gap = std::upper_bound(values.gaps.begin(), values.gaps.end(), first,
                              [](std::uint64_t p, const Gap& g) { return p < g.position; });
  if (gap != values.gaps.begin() && std::prev(gap)->position + std::prev(gap)->length > first) {
    --gap;
  }
  std::uint64_t p = first;
  while (p < last) {
    if (gap != values.gaps.end() && gap->position <= p) {
      const std::uint64_t end = std::min(last, gap->position + gap->length);
      if (in_gap(end - p)) return;
      p = end;
      ++gap;
    } else {
      const std::uint64_t end = gap != values.gaps.end() ? std::min(last, gap->position) : last;
      const std::uint64_t index = values.stored_index(p);
      if (stored(index, index + (end - p))) return;
      p = end;
    }
  }
}

// The statistic of `op` over layout positions [first, last), gap positions as zeros.
template <class Op>
float walked_statistic(const LayoutValues& values, std::uint64_t first, std::uint64_t last,
                       const Op& op) {
  auto state = op.init(0);
  walk(
      values, first, last,
      [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i) op.add(state, values.stored[i]);
        return false;
      },
      [&](std::uint64_t count) {
        op.add_zeros(state, count);
        return false;
      });
  return op.finish(state);
}

// The median of the numbers at layout positions [first, last), gap positions as zeros, as
// median_of gives it for all of them in position order: the stable sort puts the zeros (+0.0 and
// -0.0 alike) in position order between the negative and the positive numbers.
float walked_median(const LayoutValues& values, std::uint64_t first, std::uint64_t last,
                    BinScratch& scratch) {
  std::vector<float>& numbers = scratch.values;
  numbers.clear();
  std::uint64_t gap_zeros = 0;
  walk(
      values, first, last,
      [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i) {
          if (is_number(values.stored[i])) numbers.push_back(values.stored[i]);
        }
        return false;
      },
      [&](std::uint64_t count) {
        gap_zeros += count;
        return false;
      });
  const std::uint64_t n = numbers.size() + gap_zeros;
  if (n == 0) return kMissing;
  stable_sort(std::span<float>(numbers), std::less<float>(), scratch.merge);
  const auto zeros_begin = std::lower_bound(numbers.begin(), numbers.end(), 0.0f);
  const auto negatives = static_cast<std::uint64_t>(zeros_begin - numbers.begin());
  const auto stored_zeros =
      static_cast<std::uint64_t>(std::upper_bound(zeros_begin, numbers.end(), 0.0f) - zeros_begin);
  const auto at = [&](std::uint64_t rank) -> float {
    if (rank < negatives) return numbers[rank];
    if (rank - negatives >= stored_zeros + gap_zeros) return numbers[rank - gap_zeros];
    std::uint64_t wanted = rank - negatives;  // among the zeros, in position order
    float zero = 0.0f;
    walk(
        values, first, last,
        [&](std::uint64_t begin, std::uint64_t end) {
          for (std::uint64_t i = begin; i < end; ++i) {
            if (values.stored[i] != 0.0f) continue;
            if (wanted == 0) {
              zero = values.stored[i];
              return true;
            }
            --wanted;
          }
          return false;
        },
        [&](std::uint64_t count) {
          if (wanted < count) return true;  // a gap's zero: +0.0
          wanted -= count;
          return false;
        });
    return zero;
  };
  if (n % 2 == 1) return at(n / 2);
  const float pair = at(n / 2 - 1) + at(n / 2);
  return pair * 0.5f;
}

float walked_bin(const LayoutValues& values, std::uint64_t first, std::uint64_t last,
                 AverageType type, BinScratch& scratch) {
  switch (type) {
    case AverageType::Mean:
      return walked_statistic(values, first, last, MeanOp{});
    case AverageType::Sum:
      return walked_statistic(values, first, last, TotalOp{});
    case AverageType::Min:
      return walked_statistic(values, first, last, MinOp{});
    case AverageType::Max:
      return walked_statistic(values, first, last, MaxOp{});
    case AverageType::Std: {
      const float mean = walked_statistic(values, first, last, MeanForSquaresOp{});
      return walked_statistic(values, first, last, SquaresOp{&mean});
    }
    case AverageType::Median:
      return walked_median(values, first, last, scratch);
  }
  return kMissing;
}

}  // namespace

std::uint64_t LayoutValues::stored_index(std::uint64_t p) const {
  const auto after = std::upper_bound(gaps.begin(), gaps.end(), p,
                                      [](std::uint64_t q, const Gap& g) { return q < g.position; });
  if (after == gaps.begin()) return p;
  const Gap& gap = *std::prev(after);
  return p - gap.before - std::min(p - gap.position, gap.length);
}

void bin_zone(const LayoutValues& values, std::uint64_t offset, std::uint64_t length,
              std::uint64_t bins, AverageType type, std::span<float> out, BinScratch& scratch) {
  const std::uint64_t total = values.size;
  const std::size_t count = out.size();
  // Bin i covers layout positions [starts[i], ends[i]): at least one, none past the layout. A bin
  // that starts past the layout covers nothing, which every statistic turns into NaN.
  std::vector<std::uint64_t>& starts = scratch.starts;
  std::vector<std::uint64_t>& ends = scratch.ends;
  starts.resize(count);
  ends.resize(count);
  const double width = static_cast<double>(length) / static_cast<double>(bins);
  // Layout positions up to 2^53 are exact in 64-bit floats. A zone that reaches past that (behind
  // a gap of more bases) takes its edges from its own start, so that they still fall on its own
  // positions.
  constexpr std::uint64_t kExactPositions = std::uint64_t{1} << 53;
  const bool exact = add_counts(offset, length) <= kExactPositions;
  const double base = exact ? static_cast<double>(offset) : 0.0;
  const std::uint64_t shift = exact ? 0 : offset;
  std::uint64_t start = add_counts(shift, position_at(width * 0.0 + base));
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t next = add_counts(offset, length);
    if (i + 1 < bins) {
      const double step = width * static_cast<double>(i + 1);
      const double x = step + base;
      next = add_counts(shift, position_at(x));
    }
    if (start < total) {
      starts[i] = start;
      ends[i] = std::min(std::max(next, start + 1), total);
    } else {
      starts[i] = 0;
      ends[i] = 0;
    }
    start = next;
  }

  // Layout positions to stored indexes. A bin with zeros in a gap is taken apart afterwards.
  std::vector<WalkedBin>& walked = scratch.walked;
  walked.clear();
  if (!values.gaps.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t first = values.stored_index(starts[i]);
      const std::uint64_t last = values.stored_index(ends[i]);
      if (values.gaps_are_zero && last - first != ends[i] - starts[i]) {
        walked.push_back({i, starts[i], ends[i]});
      }
      starts[i] = first;
      ends[i] = last;
    }
  }

  const float* data = values.stored.data();
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    statistic_lanes<kLanes>(data, &starts[i], &ends[i], &out[i], type, scratch);
  }
  for (; i < count; ++i) {
    statistic_lanes<1>(data, &starts[i], &ends[i], &out[i], type, scratch);
  }
  for (const WalkedBin& bin : walked) {
    out[bin.index] = walked_bin(values, bin.first, bin.last, type, scratch);
  }
}

}  // namespace orsimo

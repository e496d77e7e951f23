#include "orsimo/src/sampling/binning.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "orsimo/src/median.hpp"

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

struct SumState {
  float sum = -0.0f;
  std::uint32_t count = 0;
};

inline void add_to_sum(SumState& state, float v) {
  if (is_number(v)) {
    state.sum = state.sum + v;
    ++state.count;
  }
}

struct SumOp {
  using State = SumState;
  State init(std::size_t) const { return {}; }
  void add(State& state, float v) const { add_to_sum(state, v); }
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
  float finish(const State& s) const { return s.any ? s.value : kMissing; }
};

struct MaxOp {
  using State = ExtremeState;
  State init(std::size_t) const { return {-std::numeric_limits<float>::infinity()}; }
  void add(State& s, float v) const {
    s.value = (v > s.value || (v == s.value && !std::signbit(v))) ? v : s.value;
    s.any = s.any || is_number(v);
  }
  float finish(const State& s) const { return s.any ? s.value : kMissing; }
};

// The second pass of the population standard deviation: squared distances from each lane's mean.
// No value gives 0 / 0, so NaN, as does a mean that is not a number (both infinities).
struct SquaresOp {
  const float* means;
  struct State {
    float mean;
    float squares = -0.0f;
    std::uint32_t count = 0;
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

}  // namespace

void bin_zone(std::span<const float> values, std::uint64_t offset, std::uint64_t length,
              std::uint64_t bins, AverageType type, std::span<float> out, BinScratch& scratch) {
  const std::uint64_t total = values.size();
  // Bin i covers [starts[i], ends[i]): at least one base, none past the values. A bin that starts
  // past the values covers nothing, which every statistic turns into NaN.
  std::vector<std::uint64_t>& starts = scratch.starts;
  std::vector<std::uint64_t>& ends = scratch.ends;
  starts.resize(bins);
  ends.resize(bins);
  const double width = static_cast<double>(length) / static_cast<double>(bins);
  const double base = static_cast<double>(offset);
  std::uint64_t start = static_cast<std::uint64_t>(width * 0.0 + base);
  for (std::uint64_t i = 0; i < bins; ++i) {
    std::uint64_t next = offset + length;
    if (i + 1 < bins) {
      const double step = width * static_cast<double>(i + 1);
      const double x = step + base;
      next = static_cast<std::uint64_t>(x);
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

  std::size_t i = 0;
  for (; i + kLanes <= bins; i += kLanes) {
    statistic_lanes<kLanes>(values.data(), &starts[i], &ends[i], &out[i], type, scratch);
  }
  for (; i < bins; ++i) {
    statistic_lanes<1>(values.data(), &starts[i], &ends[i], &out[i], type, scratch);
  }
}

}  // namespace orsimo

// Run parameters of a matrix run, derived once from the command line and then only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "orsimo/src/cli.hpp"
#include "platform/error/error.hpp"

namespace orsimo {

enum class RefPoint { Tss, Tes, Center };
enum class AverageType { Mean, Median, Min, Max, Sum, Std };

struct Params {
  std::optional<double> min_threshold;
  std::optional<double> max_threshold;
  std::string sort_regions;
  std::string sort_using;
  std::uint64_t upstream = 0;
  std::uint64_t downstream = 0;
  std::uint64_t body = 0;
  std::uint64_t bin_size = 1;
  std::uint64_t unscaled_5_prime = 0;
  std::uint64_t unscaled_3_prime = 0;
  double scale = 1.0;
  std::size_t threads = 1;
  bool missing_data_as_zero = false;
  bool skip_zeros = false;
  bool nan_after_end = false;
  bool verbose = false;
  bool quiet = false;
  std::optional<RefPoint> reference_point;
  AverageType average_type = AverageType::Mean;
};

// The run parameters of a parsed command line. The reference point is "TSS", "TES" or "CENTER"
// once ASCII letters are upper-cased, else "Unknown reference point: {}" with the upper-cased
// text; the average type is exactly "mean", "median", "min", "max", "sum" or "std", else
// "Invalid --averageTypeBins: {}" over "unknown average type: {}". The reference point is checked
// first; only the first failure is reported.
platform::Result<Params> make_params(const Cli& cli);

// Rejects what no run can work with: a bin size of 0, and lengths that do not add up below 2^63.
platform::Result<> check_params(const Params& params);

// Number of matrix columns one score file contributes to every row:
// (upstream + downstream + body + unscaled 5' + unscaled 3') / bin_size. Needs bin_size >= 1.
std::int64_t columns_per_sample(const Params& params);

// The header names: "TSS", "TES", "center"; "mean", "median", ...
const char* ref_point_name(RefPoint point);
const char* average_type_name(AverageType type);

}  // namespace orsimo

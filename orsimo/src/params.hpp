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
enum class SortOrder { Keep, No, Ascend, Descend };
enum class SortKey { Mean, Median, Max, Min, Sum, RegionLength };

struct Params {
  std::optional<double> min_threshold;
  std::optional<double> max_threshold;
  // --sortRegions and --sortUsing as typed, which the matrix header repeats, and what they mean.
  std::string sort_regions_text;
  std::string sort_using_text;
  SortOrder sort_order = SortOrder::Keep;
  SortKey sort_key = SortKey::Mean;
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
  // Matrix columns of one score file in every row, derived once the lengths are checked:
  // (upstream + downstream + body + unscaled 5' + unscaled 3') / bin_size.
  std::size_t columns_per_sample = 0;
};

// The run parameters of a parsed command line, or the first reason it cannot run, in this order:
// - the reference point is "TSS", "TES" or "CENTER" once ASCII letters are upper-cased, else
//   "Unknown reference point: {}" with the upper-cased text;
// - the average type is exactly "mean", "median", "min", "max", "sum" or "std", else
//   "Invalid --averageTypeBins: {}" over "unknown average type: {}";
// - a bin size of 0 is refused, as are lengths that do not add up below 2^63.
// The sort order ("keep", "no", "ascend", "descend") and the sort statistic ("mean", "median",
// "max", "min", "sum", "region_length") are compared after ASCII lowering; any other text means
// the default (Keep, Mean).
platform::Result<Params> make_params(const Cli& cli);

// The header names: "TSS", "TES", "center"; "mean", "median", ...
const char* ref_point_name(RefPoint point);
const char* average_type_name(AverageType type);

}  // namespace orsimo

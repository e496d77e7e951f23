#include "orsimo/src/params.hpp"
#include "platform/text/ascii_case.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace orsimo {
namespace {

// Copies what both subcommands share; the lengths of the chosen layout are set by the caller.
Params common_params(const CommonArgs& common, AverageType average_type) {
  Params params;
  params.min_threshold = common.min_threshold;
  params.max_threshold = common.max_threshold;
  params.sort_regions = common.sort_regions;
  params.sort_using = common.sort_using;
  params.upstream = common.before_region_start_length;
  params.downstream = common.after_region_start_length;
  params.bin_size = common.bin_size;
  params.scale = common.scale;
  params.threads = std::max<std::size_t>(common.number_of_processors, 1);
  params.missing_data_as_zero = common.missing_data_as_zero;
  params.skip_zeros = common.skip_zeros;
  params.nan_after_end = common.nan_after_end;
  params.verbose = common.verbose;
  params.quiet = common.quiet;
  params.average_type = average_type;
  return params;
}

}  // namespace

platform::Result<RefPoint> parse_ref_point(std::string_view text) {
  const std::string upper = platform::ascii_upper(text);
  if (upper == "TSS") return RefPoint::Tss;
  if (upper == "TES") return RefPoint::Tes;
  if (upper == "CENTER") return RefPoint::Center;
  return platform::fail("Unknown reference point: {}", upper);
}

platform::Result<AverageType> parse_average_type(std::string_view text) {
  constexpr AverageType kTypes[] = {AverageType::Mean, AverageType::Median, AverageType::Min,
                                    AverageType::Max,  AverageType::Sum,    AverageType::Std};
  for (AverageType type : kTypes) {
    if (text == average_type_name(type)) return type;
  }
  return platform::fail(platform::Error(fmt::format("unknown average type: {}", text))
                            .context(fmt::format("Invalid --averageTypeBins: {}", text)));
}

platform::Result<Params> make_params(const Cli& cli) {
  std::optional<RefPoint> reference_point;
  if (const auto* command = std::get_if<ReferencePoint>(&cli)) {
    auto parsed = parse_ref_point(command->reference_point);
    if (!parsed) return platform::fail(std::move(parsed.error()));
    reference_point = *parsed;
  }
  const CommonArgs& common =
      std::visit([](const auto& c) -> const CommonArgs& { return c.common; }, cli);
  const auto average_type = parse_average_type(common.average_type_bins);
  if (!average_type) return platform::fail(average_type.error());

  Params params = common_params(common, *average_type);
  params.reference_point = reference_point;
  if (const auto* command = std::get_if<ScaleRegions>(&cli)) {
    params.body = command->region_body_length;
    params.unscaled_5_prime = command->unscaled_5_prime;
    params.unscaled_3_prime = command->unscaled_3_prime;
  }
  return params;
}

platform::Result<> check_params(const Params& params) {
  // Every zone is divided into bins of this width, and the columns of a sample are counted by it.
  if (params.bin_size == 0) return platform::fail("--binSize must be at least 1");
  constexpr std::uint64_t kLimit = std::numeric_limits<std::int64_t>::max();
  std::uint64_t total = 0;
  for (std::uint64_t length : {params.upstream, params.downstream, params.body,
                               params.unscaled_5_prime, params.unscaled_3_prime}) {
    // The column count is a signed 64-bit quotient of the summed lengths.
    if (length > kLimit - total) {
      return platform::fail(
          "the upstream, downstream, body and unscaled lengths add up to more than {} bases",
          kLimit);
    }
    total += length;
  }
  return {};
}

std::int64_t columns_per_sample(const Params& params) {
  const std::uint64_t total = params.upstream + params.downstream + params.body +
                              params.unscaled_5_prime + params.unscaled_3_prime;
  return static_cast<std::int64_t>(total / params.bin_size);
}

const char* ref_point_name(RefPoint point) {
  switch (point) {
    case RefPoint::Tss:
      return "TSS";
    case RefPoint::Tes:
      return "TES";
    case RefPoint::Center:
      return "center";
  }
  return "TSS";
}

const char* average_type_name(AverageType type) {
  switch (type) {
    case AverageType::Mean:
      return "mean";
    case AverageType::Median:
      return "median";
    case AverageType::Min:
      return "min";
    case AverageType::Max:
      return "max";
    case AverageType::Sum:
      return "sum";
    case AverageType::Std:
      return "std";
  }
  return "mean";
}

}  // namespace orsimo

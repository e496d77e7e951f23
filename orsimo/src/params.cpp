/*
 * Turns a parsed command line into the Params of a run. make_params first reads the reference
 * point, which only the reference-point subcommand has, then parses the average type and copies
 * the shared arguments. Only the scale-regions subcommand adds its body and unscaled lengths. The
 * column count is derived last, so it sees every length. Sort texts never fail, while the
 * reference point, the average type and the lengths can, and they are checked in that order.
 */
#include "orsimo/src/params.hpp"

#include <algorithm>
#include <limits>

#include "platform/cli/choice.hpp"

namespace orsimo {
namespace {

using platform::cli::Choice;
using platform::cli::LetterCase;

// Both parse_average_type and average_type_name use this one table, so a type's name reads back
// exactly as it is parsed.
constexpr Choice<AverageType> kAverageTypes[] = {
    {"mean", AverageType::Mean}, {"median", AverageType::Median}, {"min", AverageType::Min},
    {"max", AverageType::Max},   {"sum", AverageType::Sum},       {"std", AverageType::Std}};

// An unknown text is not an error: it sorts as the default does.
SortOrder parse_sort_order(std::string_view text) {
  static constexpr Choice<SortOrder> kOrders[] = {{"keep", SortOrder::Keep},
                                                  {"no", SortOrder::No},
                                                  {"ascend", SortOrder::Ascend},
                                                  {"descend", SortOrder::Descend}};
  // With ascii_lower, "Descend" matches "descend"; any text that matches no entry falls back to
  // Keep.
  return platform::cli::choose(kOrders, text, LetterCase::ascii_lower).value_or(SortOrder::Keep);
}

SortKey parse_sort_key(std::string_view text) {
  static constexpr Choice<SortKey> kKeys[] = {
      {"mean", SortKey::Mean}, {"median", SortKey::Median},
      {"max", SortKey::Max},   {"min", SortKey::Min},
      {"sum", SortKey::Sum},   {"region_length", SortKey::RegionLength}};
  return platform::cli::choose(kKeys, text, LetterCase::ascii_lower).value_or(SortKey::Mean);
}

// Copies what both subcommands share; the lengths of the chosen layout are set by the caller.
Params common_params(const CommonArgs& common, AverageType average_type) {
  Params params;
  params.min_threshold = common.min_threshold;
  params.max_threshold = common.max_threshold;
  params.sort_regions_text = common.sort_regions;
  params.sort_using_text = common.sort_using;
  // The parsed order and key come from the same texts kept just above, so the header and the
  // sorting cannot disagree.
  params.sort_order = parse_sort_order(common.sort_regions);
  params.sort_key = parse_sort_key(common.sort_using);
  params.upstream = common.before_region_start_length;
  params.downstream = common.after_region_start_length;
  params.bin_size = common.bin_size;
  params.scale = common.scale;
  // A processor count of 0 still gives one thread.
  params.threads = std::max<std::size_t>(common.number_of_processors, 1);
  params.missing_data_as_zero = common.missing_data_as_zero;
  params.skip_zeros = common.skip_zeros;
  params.nan_after_end = common.nan_after_end;
  params.verbose = common.verbose;
  params.quiet = common.quiet;
  params.average_type = average_type;
  return params;
}

platform::Result<RefPoint> parse_ref_point(std::string_view text) {
  static constexpr Choice<RefPoint> kPoints[] = {
      {"TSS", RefPoint::Tss}, {"TES", RefPoint::Tes}, {"CENTER", RefPoint::Center}};
  // Matching with ascii_upper accepts "tss" or "Center".
  auto point = platform::cli::choose(kPoints, text, LetterCase::ascii_upper);
  // The message shows the text as choose returns it.
  if (!point) return platform::fail("Unknown reference point: {}", point.error());
  return *point;
}

platform::Result<AverageType> parse_average_type(std::string_view text) {
  // The case must match exactly: "Mean" is refused here, although the sort key would accept it.
  auto type = platform::cli::choose(kAverageTypes, text, LetterCase::exact);
  if (!type) {
    // The cause names the bad value, and the context above it names the flag.
    return platform::fail(platform::Error(fmt::format("unknown average type: {}", text))
                              .context(fmt::format("Invalid --averageTypeBins: {}", text)));
  }
  return *type;
}

// The columns of one score file in every row: (upstream + downstream + body + unscaled 5' +
// unscaled 3') / bin_size. Rejects what no run can work with: a bin size of 0, and lengths that do
// not add up below 2^63.
platform::Result<std::size_t> columns_per_sample(const Params& params) {
  // Every zone is divided into bins of this width, and the columns of a sample are counted by it.
  if (params.bin_size == 0) return platform::fail("--binSize must be at least 1");
  // The limit is held unsigned, so every comparison with the unsigned lengths stays unsigned.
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
  // Integer division drops any remainder: an upstream of 1000, a downstream of 1000 and a bin size
  // of 300 give 2000 / 300 = 6 columns.
  return static_cast<std::size_t>(total / params.bin_size);
}

}  // namespace

platform::Result<Params> make_params(const Cli& cli) {
  std::optional<RefPoint> reference_point;
  // For scale-regions runs the reference point stays empty.
  if (const auto* command = std::get_if<ReferencePoint>(&cli)) {
    auto parsed = parse_ref_point(command->reference_point);
    if (!parsed) return platform::fail(std::move(parsed.error()));
    reference_point = *parsed;
  }
  // Every alternative of Cli has a common member, and the lambda returns a reference to it.
  const CommonArgs& common =
      std::visit([](const auto& c) -> const CommonArgs& { return c.common; }, cli);
  const auto average_type = parse_average_type(common.average_type_bins);
  // Reference-point errors take precedence, since they are checked above.
  if (!average_type) return platform::fail(average_type.error());

  Params params = common_params(common, *average_type);
  params.reference_point = reference_point;
  // For reference-point runs, body and the unscaled lengths keep their default of 0.
  if (const auto* command = std::get_if<ScaleRegions>(&cli)) {
    params.body = command->region_body_length;
    params.unscaled_5_prime = command->unscaled_5_prime;
    params.unscaled_3_prime = command->unscaled_3_prime;
  }
  // This must run after the subcommand's lengths are set, or it would check and divide only part
  // of the sum.
  auto columns = columns_per_sample(params);
  if (!columns) return platform::fail(std::move(columns.error()));
  params.columns_per_sample = *columns;
  return params;
}

const char* ref_point_name(RefPoint point) {
  switch (point) {
    case RefPoint::Tss:
      return "TSS";
    case RefPoint::Tes:
      return "TES";
    case RefPoint::Center:
      // The header spells this one in lower case, though parsing accepts the upper-case "CENTER".
      return "center";
  }
  // A value outside the three enumerators falls back to "TSS".
  return "TSS";
}

const char* average_type_name(AverageType type) {
  for (const Choice<AverageType>& choice : kAverageTypes) {
    if (choice.value == type) return choice.text.data();  // a literal, so NUL-terminated
  }
  // A value missing from the table falls back to "mean".
  return "mean";
}

}  // namespace orsimo

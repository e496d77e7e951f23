#include "orsimo/src/cli.hpp"

#include <map>

#include <fmt/format.h>

#include "platform/cli/value_reader.hpp"
#include "platform/text/ascii_case.hpp"

namespace orsimo {
namespace {

namespace cli = platform::cli;
using cli::ValueType;

constexpr std::string_view kName = "orsimo";

// Numeric defaults are written once per process from the typed constants and then reused, so
// help and parse show the same texts.
const std::string& number_text(std::uint64_t value) {
  static const std::map<std::uint64_t, std::string> texts = [] {
    std::map<std::uint64_t, std::string> out;
    for (std::uint64_t n : {500, 1500, 10, 1000, 0, 1}) out.emplace(n, fmt::to_string(n));
    return out;
  }();
  return texts.at(value);
}

const std::string& scale_default() {
  static const std::string text = fmt::to_string(1.0);
  return text;
}

struct Option {
  std::string id;
  std::string long_name;
  char short_name = '\0';
  ValueType type = ValueType::flag;
  std::string help;
  std::optional<std::string> default_text = std::nullopt;
};

cli::Arg once(Option option) {
  cli::Arg arg{.id = option.id,
               .long_name = std::move(option.long_name),
               .short_name = option.short_name,
               .value_name = option.type == ValueType::flag ? "" : platform::ascii_upper(option.id),
               .type = option.type,
               .default_text = std::move(option.default_text),
               .help = std::move(option.help)};
  return arg;
}

// Given any number of times, one or more values each; all values kept in command-line order.
cli::Arg list(Option option, bool required) {
  cli::Arg arg = once(std::move(option));
  arg.occurs = cli::Occurs::list;
  arg.min_values = 1;
  arg.required = required;
  return arg;
}

cli::Arg required_once(Option option) {
  cli::Arg arg = once(std::move(option));
  arg.required = true;
  return arg;
}

cli::Command reference_point_command() {
  cli::Command command("reference-point");
  command.about("Compute the score matrix relative to a reference point (TSS, TES, or center)");
  add_common_args(command);
  command.arg(once({"reference_point", "referencePoint", '\0', ValueType::text,
                    "Reference point: TSS, TES, or center", "TSS"}));
  return command;
}

cli::Command scale_regions_command() {
  cli::Command command("scale-regions");
  command.about("Scale all regions to the same length and compute the score matrix");
  add_common_args(command);
  command.arg(once({"region_body_length", "regionBodyLength", 'm', ValueType::unsigned64,
                    "Length in bases to which the body is scaled", number_text(1000)}));
  command.arg(once({"unscaled_5_prime", "unscaled5prime", '\0', ValueType::unsigned64,
                    "Length to leave un-scaled at the 5' end", number_text(0)}));
  command.arg(once({"unscaled_3_prime", "unscaled3prime", '\0', ValueType::unsigned64,
                    "Length to leave un-scaled at the 3' end", number_text(0)}));
  return command;
}

std::expected<Cli, std::string> read_cli(const cli::Matches& matches) {
  const cli::Matches* sub = matches.subcommand();
  if (sub == nullptr) return std::unexpected(std::string("a subcommand is required"));
  auto common = read_common_args(*sub);
  if (!common) return std::unexpected(std::move(common.error()));
  cli::ValueReader read(*sub);
  if (matches.subcommand_name() == "reference-point") {
    ReferencePoint chosen{.common = std::move(*common)};
    read.required(chosen.reference_point, "reference_point");
    if (read.failure()) return std::unexpected(*read.failure());
    return Cli(std::move(chosen));
  }
  if (matches.subcommand_name() != "scale-regions") {
    return std::unexpected(fmt::format("unrecognized subcommand '{}'", matches.subcommand_name()));
  }
  ScaleRegions chosen{.common = std::move(*common)};
  read.required(chosen.region_body_length, "region_body_length");
  read.required(chosen.unscaled_5_prime, "unscaled_5_prime");
  read.required(chosen.unscaled_3_prime, "unscaled_3_prime");
  if (read.failure()) return std::unexpected(*read.failure());
  return Cli(std::move(chosen));
}

}  // namespace

void add_common_args(cli::Command& command) {
  command.arg(list(
      {"score_file_name", "scoreFileName", 'S', ValueType::path, "Score (bigWig) file(s)"}, true));
  command.arg(list(
      {"regions_file_name", "regionsFileName", 'R', ValueType::path, "Region (BED/GTF) file(s)"},
      true));
  command.arg(required_once({"out_file_name", "outFileName", 'o', ValueType::path,
                             "Output gzipped matrix file (consumed by Tarrowin/Melquist)"}));
  command.arg(once({"out_file_name_matrix", "outFileNameMatrix", '\0', ValueType::path,
                    "Optional plain-text matrix output"}));
  command.arg(once({"out_file_sorted_regions", "outFileSortedRegions", '\0', ValueType::path,
                    "Optional sorted regions BED output"}));
  command.arg(
      once({"before_region_start_length", "beforeRegionStartLength", 'b', ValueType::unsigned64,
            "Distance upstream of the reference point (bp)", number_text(500)}));
  command.arg(
      once({"after_region_start_length", "afterRegionStartLength", 'a', ValueType::unsigned64,
            "Distance downstream of the reference point or end (bp)", number_text(1500)}));
  command.arg(once(
      {"bin_size", "binSize", '\0', ValueType::unsigned64, "Bin size in bp", number_text(10)}));
  command.arg(once({"average_type_bins", "averageTypeBins", '\0', ValueType::text,
                    "Aggregation type per bin: mean, median, min, max, sum, std", "mean"}));
  command.arg(once(
      {"skip_zeros", "skipZeros", '\0', ValueType::flag, "Skip rows whose all values are zero"}));
  command.arg(once({"missing_data_as_zero", "missingDataAsZero", '\0', ValueType::flag,
                    "Treat missing values as zero"}));
  command.arg(once({"min_threshold", "minThreshold", '\0', ValueType::float64,
                    "Discard rows whose any value is below this threshold"}));
  command.arg(once({"max_threshold", "maxThreshold", '\0', ValueType::float64,
                    "Discard rows whose any value is above this threshold"}));
  command.arg(once({"scale", "scale", '\0', ValueType::float64,
                    "Multiply matrix values by this scalar", scale_default()}));
  command.arg(once({"nan_after_end", "nanAfterEnd", '\0', ValueType::flag,
                    "Use NaN past the end of regions instead of bigwig values"}));
  command.arg(once({"metagene", "metagene", '\0', ValueType::flag,
                    "Treat the BED file as containing transcripts with multi-exon metagene mode"}));
  command.arg(once({"black_list_file_name", "blackListFileName", '\0', ValueType::path,
                    "Optional BED file of blacklisted intervals. Regions overlapping any "
                    "blacklisted interval are dropped before the matrix is computed"}));
  command.arg(list({"samples_label", "samplesLabel", '\0', ValueType::text,
                    "Per-sample labels (default: filenames stem)"},
                   false));
  command.arg(once({"smart_labels", "smartLabels", '\0', ValueType::flag,
                    "quarnel compatibility: use clean filename stems as sample labels. Currently "
                    "a no-op because filename stems are used by default"}));
  command.arg(once({"number_of_processors", "numberOfProcessors", 'p', ValueType::unsigned64,
                    "Number of processors to use", number_text(1)}));
  command.arg(once({"sort_regions", "sortRegions", '\0', ValueType::text,
                    "Sort regions: no, ascend, descend, keep", "keep"}));
  command.arg(once({"sort_using", "sortUsing", '\0', ValueType::text,
                    "Sort using statistic: mean, median, max, min, sum, region_length", "mean"}));
  command.arg(once({"verbose", "verbose", '\0', ValueType::flag, "Verbose logging"}));
  command.arg(once({"quiet", "quiet", 'q', ValueType::flag, "Quiet mode"}));
}

cli::Command build_cli() {
  cli::Command command{std::string(kName)};
  command.version(PROJECT_VERSION);
  command.about("Score matrix of bigWig tracks over BED/GTF regions, binned around each region");
  command.subcommand_required(true);
  command.arg_required_else_help(true);
  command.subcommand(reference_point_command());
  command.subcommand(scale_regions_command());
  return command;
}

std::expected<CommonArgs, std::string> read_common_args(const cli::Matches& matches) {
  CommonArgs common;
  cli::ValueReader read(matches);
  read.required(common.score_file_name, "score_file_name");
  read.required(common.regions_file_name, "regions_file_name");
  read.required(common.out_file_name, "out_file_name");
  read.optional(common.out_file_name_matrix, "out_file_name_matrix");
  read.optional(common.out_file_sorted_regions, "out_file_sorted_regions");
  read.required(common.before_region_start_length, "before_region_start_length");
  read.required(common.after_region_start_length, "after_region_start_length");
  read.required(common.bin_size, "bin_size");
  read.required(common.average_type_bins, "average_type_bins");
  read.required(common.skip_zeros, "skip_zeros");
  read.required(common.missing_data_as_zero, "missing_data_as_zero");
  read.optional(common.min_threshold, "min_threshold");
  read.optional(common.max_threshold, "max_threshold");
  read.required(common.scale, "scale");
  read.required(common.nan_after_end, "nan_after_end");
  read.required(common.metagene, "metagene");
  read.optional(common.black_list_file_name, "black_list_file_name");
  read.optional(common.samples_label, "samples_label");
  read.required(common.smart_labels, "smart_labels");
  read.required(common.number_of_processors, "number_of_processors");
  read.required(common.sort_regions, "sort_regions");
  read.required(common.sort_using, "sort_using");
  read.required(common.verbose, "verbose");
  read.required(common.quiet, "quiet");
  if (read.failure()) return std::unexpected(*read.failure());
  return common;
}

cli::Report format_cli_error(std::string_view message) {
  return build_cli().error(message);
}

std::expected<Cli, cli::Report> try_parse_cli(std::span<const std::string> args) {
  cli::ParseResult matches = build_cli().parse(args);
  if (!matches) return std::unexpected(std::move(matches.error()));
  std::expected<Cli, std::string> read = read_cli(*matches);
  if (!read) return std::unexpected(format_cli_error(read.error()));
  return std::move(*read);
}

Cli parse_cli(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  std::expected<Cli, cli::Report> parsed = try_parse_cli(args);
  if (!parsed) cli::exit_with(parsed.error());
  return std::move(*parsed);
}

}  // namespace orsimo

// orsimo's command line: the two subcommands and the options common to both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/cli/report.hpp"

namespace orsimo {

// The 24 options common to both subcommands, in option order. Paths hold argument bytes. A field's
// initial value is its option's default, here and in the subcommands' records.
struct CommonArgs {
  std::vector<std::string> score_file_name;
  std::vector<std::string> regions_file_name;
  std::string out_file_name;
  std::optional<std::string> out_file_name_matrix;
  std::optional<std::string> out_file_sorted_regions;
  std::uint64_t before_region_start_length = 500;
  std::uint64_t after_region_start_length = 1500;
  std::uint64_t bin_size = 10;
  std::string average_type_bins = "mean";
  bool skip_zeros = false;
  bool missing_data_as_zero = false;
  std::optional<double> min_threshold;
  std::optional<double> max_threshold;
  double scale = 1.0;
  bool nan_after_end = false;
  bool metagene = false;
  std::optional<std::string> black_list_file_name;
  std::optional<std::vector<std::string>> samples_label;
  bool smart_labels = false;
  std::size_t number_of_processors = 1;
  std::string sort_regions = "keep";
  std::string sort_using = "mean";
  bool verbose = false;
  bool quiet = false;
};

struct ReferencePoint {
  CommonArgs common;
  std::string reference_point = "TSS";
};

struct ScaleRegions {
  CommonArgs common;
  std::uint64_t region_body_length = 1000;
  std::uint64_t unscaled_5_prime = 0;
  std::uint64_t unscaled_3_prime = 0;
};

using Cli = std::variant<ReferencePoint, ScaleRegions>;

// Reads the process arguments into a Cli. Ends the process itself on help, version (status 0) and
// on any command-line report (status 2; the top help on standard error when run without arguments).
Cli parse_cli(int argc, char** argv);

// The same without ending the process: `args` starts with the program's path; a help, version or
// error report comes back instead of the Cli.
std::expected<Cli, platform::cli::Report> try_parse_cli(std::span<const std::string> args);

}  // namespace orsimo

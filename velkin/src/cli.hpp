// velkin's command line: the options record and the functions that fill and show it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/cli/report.hpp"

namespace velkin {

// The parsed command line, built once and only read afterwards. Paths hold the argument's bytes
// unchanged; texts are valid UTF-8. A field's initial value is its option's default.
struct Cli {
  std::string bam;            // path
  std::string out_file_name;  // path
  std::string out_file_format = "bigwig";
  std::uint32_t bin_size = 50;
  std::uint64_t number_of_processors = 1;
  double scale_factor = 1.0;
  std::string normalize_using = "None";
  std::optional<std::uint64_t> effective_genome_size;
  std::optional<std::uint32_t> extend_reads;
  std::uint8_t min_mapping_quality = 0;
  std::uint16_t sam_flag_include = 0;
  std::uint16_t sam_flag_exclude = 0;
  bool ignore_duplicates = false;
  std::uint32_t min_fragment_length = 0;
  std::uint32_t max_fragment_length = 0;
  bool center_reads = false;
  bool skip_non_covered_regions = false;
  std::optional<std::string> black_list_file_name;  // path
  std::vector<std::string> ignore_for_normalization;
  std::optional<std::string> region;
  bool fixed_step = false;
  bool verbose = false;
};

// Reads the process arguments and returns the Cli. Ends the process itself on help, version
// (status 0) and on any command-line error (status 2).
Cli parse_cli(int argc, char** argv);

// The same without ending the process: `args` starts with the program's path; a help, version or
// error report comes back instead of the Cli.
std::expected<Cli, platform::cli::Report> try_parse_cli(std::span<const std::string> args);

// The one-line debug text of `cli`, fields in option order: "Cli { bam: \"...\", ... }".
std::string fmt_cli_debug(const Cli& cli);

}  // namespace velkin

/*
 * Parses velkin's command line against one option table, kOptions, which drives three things:
 * declaring the options, filling the Cli record and writing its debug text, so all three follow
 * the table's order. try_parse_cli builds the command, parses `args`, fills a default Cli from the
 * matches and then splits the ignore-for-normalization values at spaces. parse_cli runs that same
 * function through the platform's exit-on-report wrapper.
 */
#include "velkin/src/cli.hpp"

#include "platform/cli/command.hpp"
#include "platform/cli/option_table.hpp"

namespace velkin {
namespace {

namespace cli = platform::cli;
using enum cli::Traits;

// In the order of help and debug text.
constexpr cli::Option<Cli> kOptions[] = {
    {"bam", &Cli::bam, "bam", 'b', "", path | required},
    {"out_file_name", &Cli::out_file_name, "outFileName", 'o', "", path | required},
    {"out_file_format", &Cli::out_file_format, "outFileFormat"},
    {"bin_size", &Cli::bin_size, "binSize"},
    {"number_of_processors", &Cli::number_of_processors, "numberOfProcessors", 'p'},
    {"scale_factor", &Cli::scale_factor, "scaleFactor"},
    {"normalize_using", &Cli::normalize_using, "normalizeUsing", '\0',
     "One of: None, RPKM, CPM, BPM, RPGC"},
    {"effective_genome_size", &Cli::effective_genome_size, "effectiveGenomeSize"},
    {"extend_reads", &Cli::extend_reads, "extendReads", 'e',
     "--extendReads <INT>; if not provided, no extension"},
    {"min_mapping_quality", &Cli::min_mapping_quality, "minMappingQuality"},
    {"sam_flag_include", &Cli::sam_flag_include, "samFlagInclude"},
    {"sam_flag_exclude", &Cli::sam_flag_exclude, "samFlagExclude"},
    {"ignore_duplicates", &Cli::ignore_duplicates, "ignoreDuplicates"},
    {"min_fragment_length", &Cli::min_fragment_length, "minFragmentLength"},
    {"max_fragment_length", &Cli::max_fragment_length, "maxFragmentLength"},
    {"center_reads", &Cli::center_reads, "centerReads"},
    {"skip_non_covered_regions", &Cli::skip_non_covered_regions, "skipNonCoveredRegions"},
    {"black_list_file_name", &Cli::black_list_file_name, "blackListFileName", 'L', "", path},
    {"ignore_for_normalization", &Cli::ignore_for_normalization, "ignoreForNormalization", '\0',
     "Comma-separated list (or repeated) of chrom names to ignore for normalization", empty_uses},
    {"region", &Cli::region, "region", '\0',
     "Restrict to one reference (CHROM) or one interval of it (CHROM:START:END)"},
    {"fixed_step", &Cli::fixed_step, "fixedStep"},
    {"verbose", &Cli::verbose, "verbose", 'v'},
};

// Every value splits at each space: "chrY chrM" names two references. Commas do not split.
std::vector<std::string> split_at_spaces(const std::vector<std::string>& values) {
  std::vector<std::string> out;
  for (const std::string& value : values) {
    std::size_t start = 0;
    // Each pass takes the text up to the next space, or up to the end when none is left. For "chrY
    // chrM": the space is at 4, which pushes "chrY" and sets start to 5. The next find returns
    // npos, and substr(5, npos - 5) takes the rest, "chrM". Two spaces in a row give an empty
    // name, and so does an empty value.
    while (true) {
      const std::size_t space = value.find(' ', start);
      out.push_back(value.substr(start, space - start));
      if (space == std::string::npos) break;
      start = space + 1;
    }
  }
  return out;
}

}  // namespace

std::expected<Cli, cli::Report> try_parse_cli(std::span<const std::string> args) {
  cli::Command command("velkin");
  command.version(PROJECT_VERSION);
  command.about("Coverage track (bedGraph or bigWig) of a BAM file, counted per bin");
  cli::declare(command, kOptions);
  cli::ParseResult matches = command.parse(args);
  // Help and version requests come back here as reports too, not only errors.
  if (!matches) return std::unexpected(std::move(matches.error()));
  Cli cli;
  // Fields the command line leaves unset keep the initial values that Cli declares.
  cli::fill(cli, kOptions, *matches);
  // This runs after fill, which stores the values as they were given, so a repeated option and a
  // space-separated list end up in the same flat list.
  cli.ignore_for_normalization = split_at_spaces(cli.ignore_for_normalization);
  return cli;
}

Cli parse_cli(int argc, char** argv) {
  return cli::parse_or_exit(try_parse_cli, argc, argv);
}

// The debug text uses the same table, so its fields appear in option order rather than in
// declaration order.
std::string fmt_cli_debug(const Cli& cli) {
  return cli::debug_text("Cli", kOptions, cli);
}

}  // namespace velkin

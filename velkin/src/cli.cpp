#include "cli.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "platform/cli/value_reader.hpp"
#include "platform/text/debug_quote.hpp"

namespace velkin {
namespace {

namespace cli = platform::cli;

constexpr std::string_view kName = "velkin";

// Numeric defaults are written once per process from the typed constants and then reused, so
// help and parse show the same texts.
const std::string& number_text(std::uint64_t value) {
  static const std::map<std::uint64_t, std::string> texts = [] {
    std::map<std::uint64_t, std::string> out;
    for (std::uint64_t n : {50, 1, 0}) out.emplace(n, fmt::to_string(n));
    return out;
  }();
  return texts.at(value);
}

const std::string& scale_factor_default() {
  static const std::string text = fmt::to_string(1.0);
  return text;
}

cli::Arg option(std::string id, std::string long_name, char short_name, std::string value_name,
                cli::ValueType type, std::optional<std::string> default_text = std::nullopt,
                std::string help = "") {
  return cli::Arg{.id = std::move(id),
                  .long_name = std::move(long_name),
                  .short_name = short_name,
                  .value_name = std::move(value_name),
                  .type = type,
                  .default_text = std::move(default_text),
                  .help = std::move(help)};
}

// An unsigned integer of at most `max`, read as a signed 64-bit number and then range-checked,
// so that "-5" reports "-5 is not in 0..=4294967295".
cli::Arg up_to(std::uint64_t max, cli::Arg arg) {
  arg.type = cli::ValueType::integer;
  arg.range = cli::IntRange{0, static_cast<std::int64_t>(max)};
  return arg;
}

cli::Arg required(cli::Arg arg) {
  arg.required = true;
  return arg;
}

cli::Arg flag_option(std::string id, std::string long_name, char short_name = '\0') {
  return cli::Arg{.id = std::move(id), .long_name = std::move(long_name), .short_name = short_name};
}

// The 22 options in the order of the Cli fields.
std::vector<cli::Arg> options() {
  using enum cli::ValueType;
  constexpr std::uint64_t u8 = std::numeric_limits<std::uint8_t>::max();
  constexpr std::uint64_t u16 = std::numeric_limits<std::uint16_t>::max();
  constexpr std::uint64_t u32 = std::numeric_limits<std::uint32_t>::max();
  cli::Arg ignore = option("ignore_for_normalization", "ignoreForNormalization", '\0',
                           "IGNORE_FOR_NORMALIZATION", text, std::nullopt,
                           "Comma-separated list (or repeated) of chrom names to ignore for "
                           "normalization");
  ignore.occurs = cli::Occurs::list;
  ignore.min_values = 0;
  return {
      required(option("bam", "bam", 'b', "BAM", path)),
      required(option("out_file_name", "outFileName", 'o', "OUT_FILE_NAME", path)),
      option("out_file_format", "outFileFormat", '\0', "OUT_FILE_FORMAT", text, "bigwig"),
      up_to(u32, option("bin_size", "binSize", '\0', "BIN_SIZE", integer, number_text(50))),
      option("number_of_processors", "numberOfProcessors", 'p', "NUMBER_OF_PROCESSORS", unsigned64,
             number_text(1)),
      option("scale_factor", "scaleFactor", '\0', "SCALE_FACTOR", float64, scale_factor_default()),
      option("normalize_using", "normalizeUsing", '\0', "NORMALIZE_USING", text, "None",
             "One of: None, RPKM, CPM, BPM, RPGC"),
      option("effective_genome_size", "effectiveGenomeSize", '\0', "EFFECTIVE_GENOME_SIZE",
             unsigned64),
      up_to(u32, option("extend_reads", "extendReads", 'e', "EXTEND_READS", integer, std::nullopt,
                        "--extendReads <INT>; if not provided, no extension")),
      up_to(u8, option("min_mapping_quality", "minMappingQuality", '\0', "MIN_MAPPING_QUALITY",
                       integer, number_text(0))),
      up_to(u16, option("sam_flag_include", "samFlagInclude", '\0', "SAM_FLAG_INCLUDE", integer,
                        number_text(0))),
      up_to(u16, option("sam_flag_exclude", "samFlagExclude", '\0', "SAM_FLAG_EXCLUDE", integer,
                        number_text(0))),
      flag_option("ignore_duplicates", "ignoreDuplicates"),
      up_to(u32, option("min_fragment_length", "minFragmentLength", '\0', "MIN_FRAGMENT_LENGTH",
                        integer, number_text(0))),
      up_to(u32, option("max_fragment_length", "maxFragmentLength", '\0', "MAX_FRAGMENT_LENGTH",
                        integer, number_text(0))),
      flag_option("center_reads", "centerReads"),
      flag_option("skip_non_covered_regions", "skipNonCoveredRegions"),
      option("black_list_file_name", "blackListFileName", 'L', "BLACK_LIST_FILE_NAME", path),
      std::move(ignore),
      option("region", "region", '\0', "REGION", text, std::nullopt,
             "Restrict to one reference (CHROM) or one interval of it (CHROM:START:END)"),
      flag_option("fixed_step", "fixedStep"),
      flag_option("verbose", "verbose", 'v'),
  };
}

// Every value splits at each space: "chrY chrM" names two references. Commas do not split.
std::vector<std::string> split_at_spaces(const std::vector<std::string>& values) {
  std::vector<std::string> out;
  for (const std::string& value : values) {
    std::size_t start = 0;
    while (true) {
      const std::size_t space = value.find(' ', start);
      out.push_back(value.substr(start, space - start));
      if (space == std::string::npos) break;
      start = space + 1;
    }
  }
  return out;
}

// Fields in declaration order; filling stops at the first value the parse result lacks.
std::expected<Cli, std::string> fill_cli(const cli::Matches& matches) {
  Cli cli;
  cli::ValueReader read(matches);
  read.required(cli.bam, "bam");
  read.required(cli.out_file_name, "out_file_name");
  read.required(cli.out_file_format, "out_file_format");
  read.required(cli.bin_size, "bin_size");
  read.required(cli.number_of_processors, "number_of_processors");
  read.required(cli.scale_factor, "scale_factor");
  read.required(cli.normalize_using, "normalize_using");
  read.optional(cli.effective_genome_size, "effective_genome_size");
  read.optional(cli.extend_reads, "extend_reads");
  read.required(cli.min_mapping_quality, "min_mapping_quality");
  read.required(cli.sam_flag_include, "sam_flag_include");
  read.required(cli.sam_flag_exclude, "sam_flag_exclude");
  read.required(cli.ignore_duplicates, "ignore_duplicates");
  read.required(cli.min_fragment_length, "min_fragment_length");
  read.required(cli.max_fragment_length, "max_fragment_length");
  read.required(cli.center_reads, "center_reads");
  read.required(cli.skip_non_covered_regions, "skip_non_covered_regions");
  read.optional(cli.black_list_file_name, "black_list_file_name");
  std::optional<std::vector<std::string>> ignored;
  read.optional(ignored, "ignore_for_normalization");
  if (ignored) cli.ignore_for_normalization = split_at_spaces(*ignored);
  read.optional(cli.region, "region");
  read.required(cli.fixed_step, "fixed_step");
  read.required(cli.verbose, "verbose");
  if (read.failure()) return std::unexpected(*read.failure());
  return cli;
}

template <class T>
std::string debug_optional(const std::optional<T>& value) {
  if (!value) return "None";
  if constexpr (std::is_same_v<T, std::string>) {
    return "Some(" + platform::debug_quote_path(*value) + ")";
  } else {
    return fmt::format("Some({})", *value);
  }
}

std::string debug_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += platform::debug_quote(items[i]);
  }
  return out + "]";
}

std::string debug_bool(bool value) {
  return value ? "true" : "false";
}

}  // namespace

void define_cli_options(cli::Command& command) {
  std::vector<cli::Arg> args = options();
  std::vector<std::string> ids;
  for (const cli::Arg& arg : args) ids.push_back(arg.id);
  command.group("Cli", std::move(ids));
  for (cli::Arg& arg : args) command.arg(std::move(arg));
  command.version(PROJECT_VERSION);
  command.about("Coverage track (bedGraph or bigWig) of a BAM file, counted per bin");
}

cli::Report format_cli_error(std::string_view message) {
  cli::Command command{std::string(kName)};
  define_cli_options(command);
  return command.error(message);
}

std::expected<Cli, cli::Report> try_parse_cli(std::span<const std::string> args) {
  cli::Command command{std::string(kName)};
  define_cli_options(command);
  cli::ParseResult matches = command.parse(args);
  if (!matches) return std::unexpected(std::move(matches.error()));
  std::expected<Cli, std::string> filled = fill_cli(*matches);
  if (!filled) return std::unexpected(format_cli_error(filled.error()));
  return std::move(*filled);
}

Cli parse_cli(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  std::expected<Cli, cli::Report> parsed = try_parse_cli(args);
  if (!parsed) cli::exit_with(parsed.error());
  return std::move(*parsed);
}

std::string debug_f64(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  const double magnitude = std::fabs(value);
  if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
    // Shortest round-trip digits; the exponent without '+' or leading zeros.
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string text(buffer, end);
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::string_view digits = std::string_view(text).substr(e + 1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    return text.substr(0, e) + "e" + std::to_string(exponent);
  }
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  std::string text(buffer, end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string fmt_cli_debug(const Cli& cli) {
  using platform::debug_quote;
  using platform::debug_quote_path;
  std::string out = "Cli { ";
  out += "bam: " + debug_quote_path(cli.bam);
  out += ", out_file_name: " + debug_quote_path(cli.out_file_name);
  out += ", out_file_format: " + debug_quote(cli.out_file_format);
  out += fmt::format(", bin_size: {}", cli.bin_size);
  out += fmt::format(", number_of_processors: {}", cli.number_of_processors);
  out += ", scale_factor: " + debug_f64(cli.scale_factor);
  out += ", normalize_using: " + debug_quote(cli.normalize_using);
  out += ", effective_genome_size: " + debug_optional(cli.effective_genome_size);
  out += ", extend_reads: " + debug_optional(cli.extend_reads);
  out += fmt::format(", min_mapping_quality: {}", cli.min_mapping_quality);
  out += fmt::format(", sam_flag_include: {}", cli.sam_flag_include);
  out += fmt::format(", sam_flag_exclude: {}", cli.sam_flag_exclude);
  out += ", ignore_duplicates: " + debug_bool(cli.ignore_duplicates);
  out += fmt::format(", min_fragment_length: {}", cli.min_fragment_length);
  out += fmt::format(", max_fragment_length: {}", cli.max_fragment_length);
  out += ", center_reads: " + debug_bool(cli.center_reads);
  out += ", skip_non_covered_regions: " + debug_bool(cli.skip_non_covered_regions);
  out += ", black_list_file_name: " + debug_optional(cli.black_list_file_name);
  out += ", ignore_for_normalization: " + debug_list(cli.ignore_for_normalization);
  out += ", region: " + (cli.region ? "Some(" + debug_quote(*cli.region) + ")" : "None");
  out += ", fixed_step: " + debug_bool(cli.fixed_step);
  out += ", verbose: " + debug_bool(cli.verbose);
  return out + " }";
}

}  // namespace velkin

#include "cli.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "platform/text/debug_quote.hpp"

namespace velkin {
namespace {

namespace cli = platform::cli;

constexpr std::string_view kName = "velkin";

cli::IntRange unsigned_range(std::uint64_t max) {
  return cli::IntRange{0, static_cast<std::int64_t>(max)};
}

// Numeric defaults are written once from the typed constants, so help and parse agree.
const std::string& default_text_of(std::uint64_t value) {
  static const std::string fifty = fmt::to_string(std::uint32_t{50});
  static const std::string one = fmt::to_string(std::uint64_t{1});
  static const std::string zero = fmt::to_string(std::uint64_t{0});
  return value == 50 ? fifty : value == 1 ? one : zero;
}

const std::string& scale_factor_default() {
  static const std::string text = fmt::to_string(1.0);
  return text;
}

cli::Arg value_option(std::string id, std::string long_name, char short_name,
                      std::string value_name, cli::ValueType type) {
  return cli::Arg{.id = std::move(id),
                  .long_name = std::move(long_name),
                  .short_name = short_name,
                  .value_name = std::move(value_name),
                  .type = type};
}

cli::Arg ranged(std::string id, std::string long_name, std::string value_name, std::uint64_t max) {
  cli::Arg arg = value_option(std::move(id), std::move(long_name), '\0', std::move(value_name),
                              cli::ValueType::integer);
  arg.range = unsigned_range(max);
  return arg;
}

cli::Arg with_default(cli::Arg arg, std::string text) {
  arg.default_text = std::move(text);
  return arg;
}

cli::Arg with_short(cli::Arg arg, char short_name) {
  arg.short_name = short_name;
  return arg;
}

cli::Arg with_help(cli::Arg arg, std::string help) {
  arg.help = std::move(help);
  return arg;
}

cli::Arg flag(std::string id, std::string long_name, char short_name = '\0') {
  return cli::Arg{.id = std::move(id), .long_name = std::move(long_name), .short_name = short_name};
}

std::vector<cli::Arg> options() {
  using cli::ValueType;
  constexpr auto u8 = std::numeric_limits<std::uint8_t>::max();
  constexpr auto u16 = std::numeric_limits<std::uint16_t>::max();
  constexpr auto u32 = std::numeric_limits<std::uint32_t>::max();
  cli::Arg bam = value_option("bam", "bam", 'b', "BAM", ValueType::path);
  bam.required = true;
  cli::Arg out =
      value_option("out_file_name", "outFileName", 'o', "OUT_FILE_NAME", ValueType::path);
  out.required = true;
  cli::Arg ignore = value_option("ignore_for_normalization", "ignoreForNormalization", '\0',
                                 "IGNORE_FOR_NORMALIZATION", ValueType::text);
  ignore.occurs = cli::Occurs::list;
  ignore.min_values = 0;
  return {
      std::move(bam),
      std::move(out),
      with_default(value_option("out_file_format", "outFileFormat", '\0', "OUT_FILE_FORMAT",
                                ValueType::text),
                   "bigwig"),
      with_default(ranged("bin_size", "binSize", "BIN_SIZE", u32), default_text_of(50)),
      with_default(value_option("number_of_processors", "numberOfProcessors", 'p',
                                "NUMBER_OF_PROCESSORS", ValueType::unsigned64),
                   default_text_of(1)),
      with_default(
          value_option("scale_factor", "scaleFactor", '\0', "SCALE_FACTOR", ValueType::float64),
          scale_factor_default()),
      with_help(with_default(value_option("normalize_using", "normalizeUsing", '\0',
                                          "NORMALIZE_USING", ValueType::text),
                             "None"),
                "One of: None, RPKM, CPM, BPM, RPGC"),
      value_option("effective_genome_size", "effectiveGenomeSize", '\0', "EFFECTIVE_GENOME_SIZE",
                   ValueType::unsigned64),
      with_help(with_short(ranged("extend_reads", "extendReads", "EXTEND_READS", u32), 'e'),
                "--extendReads <INT>; if not provided, no extension"),
      with_default(ranged("min_mapping_quality", "minMappingQuality", "MIN_MAPPING_QUALITY", u8),
                   default_text_of(0)),
      with_default(ranged("sam_flag_include", "samFlagInclude", "SAM_FLAG_INCLUDE", u16),
                   default_text_of(0)),
      with_default(ranged("sam_flag_exclude", "samFlagExclude", "SAM_FLAG_EXCLUDE", u16),
                   default_text_of(0)),
      flag("ignore_duplicates", "ignoreDuplicates"),
      with_default(ranged("min_fragment_length", "minFragmentLength", "MIN_FRAGMENT_LENGTH", u32),
                   default_text_of(0)),
      with_default(ranged("max_fragment_length", "maxFragmentLength", "MAX_FRAGMENT_LENGTH", u32),
                   default_text_of(0)),
      flag("center_reads", "centerReads"),
      flag("skip_non_covered_regions", "skipNonCoveredRegions"),
      value_option("black_list_file_name", "blackListFileName", 'L', "BLACK_LIST_FILE_NAME",
                   ValueType::path),
      with_help(std::move(ignore),
                "Comma-separated list (or repeated) of chrom names to ignore for normalization"),
      with_help(value_option("region", "region", '\0', "REGION", ValueType::text),
                "Restrict to one reference (CHROM) or one interval of it (CHROM:START:END)"),
      flag("fixed_step", "fixedStep"),
      flag("verbose", "verbose", 'v'),
  };
}

// A value the declarations guarantee; its absence is reported like a parser error.
template <class T>
std::expected<T, std::string> required_value(const cli::Matches& matches, std::string_view id) {
  std::optional<T> value = matches.get_one<T>(id);
  if (!value)
    return std::unexpected(fmt::format("the following required argument was not provided: {}", id));
  return std::move(*value);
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

#define VELKIN_TAKE(field, type)                                  \
  do {                                                            \
    auto value = required_value<type>(matches, #field);           \
    if (!value) return std::unexpected(std::move(value.error())); \
    cli.field = std::move(*value);                                \
  } while (false)

std::expected<Cli, std::string> fill_cli(const cli::Matches& matches) {
  Cli cli;
  VELKIN_TAKE(bam, std::string);
  VELKIN_TAKE(out_file_name, std::string);
  VELKIN_TAKE(out_file_format, std::string);
  VELKIN_TAKE(bin_size, std::uint32_t);
  VELKIN_TAKE(number_of_processors, std::uint64_t);
  VELKIN_TAKE(scale_factor, double);
  VELKIN_TAKE(normalize_using, std::string);
  cli.effective_genome_size = matches.get_one<std::uint64_t>("effective_genome_size");
  cli.extend_reads = matches.get_one<std::uint32_t>("extend_reads");
  VELKIN_TAKE(min_mapping_quality, std::uint8_t);
  VELKIN_TAKE(sam_flag_include, std::uint16_t);
  VELKIN_TAKE(sam_flag_exclude, std::uint16_t);
  VELKIN_TAKE(ignore_duplicates, bool);
  VELKIN_TAKE(min_fragment_length, std::uint32_t);
  VELKIN_TAKE(max_fragment_length, std::uint32_t);
  VELKIN_TAKE(center_reads, bool);
  VELKIN_TAKE(skip_non_covered_regions, bool);
  cli.black_list_file_name = matches.get_one<std::string>("black_list_file_name");
  if (auto names = matches.get_many<std::string>("ignore_for_normalization")) {
    cli.ignore_for_normalization = split_at_spaces(*names);
  }
  cli.region = matches.get_one<std::string>("region");
  VELKIN_TAKE(fixed_step, bool);
  VELKIN_TAKE(verbose, bool);
  return cli;
}

#undef VELKIN_TAKE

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
  command.version("0.1.0");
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

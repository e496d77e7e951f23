/*
 * Tests velkin::try_parse_cli and fmt_cli_debug through small helpers. report_of puts a program
 * path in front of the arguments, parses them and turns the result into an Outcome: the message
 * text, whether it goes to standard output, and the exit status. cli_of adds the two required
 * options and expects the parse to succeed, so field tests can read the Cli directly. The
 * expectations pin the help and version texts, the error messages with their usage line and
 * trailing hint, spelling tips, defaults, the value of every option, accepted edge values,
 * splitting of the ignore list, and the debug text with its quoting and float forms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/cli/option_table.hpp"
#include "velkin/src/cli.hpp"

namespace {

using velkin::Cli;

// Every error text in these tests ends with this hint, which report_of returns as part of the
// message. kUsage is the usage tail that some errors carry, with the [OPTIONS] marker.
constexpr const char* kHint = "\nFor more information, try '--help'.\n";
constexpr const char* kUsage =
    "\nUsage: velkin [OPTIONS] --bam <BAM> --outFileName <OUT_FILE_NAME>\n";

// The full help text lists options in the order the debug text also uses for fields. Each default
// appears in brackets on the line under its option.
const char* const kHelp =
    "Coverage track (bedGraph or bigWig) of a BAM file, counted per bin\n"
    "\n"
    "Usage: velkin [OPTIONS] --bam <BAM> --outFileName <OUT_FILE_NAME>\n"
    "\n"
    "Options:\n"
    "  -b, --bam <BAM>\n"
    "  -o, --outFileName <OUT_FILE_NAME>\n"
    "      --outFileFormat <OUT_FILE_FORMAT>\n"
    "          [default: bigwig]\n"
    "      --binSize <BIN_SIZE>\n"
    "          [default: 50]\n"
    "  -p, --numberOfProcessors <NUMBER_OF_PROCESSORS>\n"
    "          [default: 1]\n"
    "      --scaleFactor <SCALE_FACTOR>\n"
    "          [default: 1]\n"
    "      --normalizeUsing <NORMALIZE_USING>\n"
    "          One of: None, RPKM, CPM, BPM, RPGC [default: None]\n"
    "      --effectiveGenomeSize <EFFECTIVE_GENOME_SIZE>\n"
    "  -e, --extendReads <EXTEND_READS>\n"
    "          --extendReads <INT>; if not provided, no extension\n"
    "      --minMappingQuality <MIN_MAPPING_QUALITY>\n"
    "          [default: 0]\n"
    "      --samFlagInclude <SAM_FLAG_INCLUDE>\n"
    "          [default: 0]\n"
    "      --samFlagExclude <SAM_FLAG_EXCLUDE>\n"
    "          [default: 0]\n"
    "      --ignoreDuplicates\n"
    "      --minFragmentLength <MIN_FRAGMENT_LENGTH>\n"
    "          [default: 0]\n"
    "      --maxFragmentLength <MAX_FRAGMENT_LENGTH>\n"
    "          [default: 0]\n"
    "      --centerReads\n"
    "      --skipNonCoveredRegions\n"
    "  -L, --blackListFileName <BLACK_LIST_FILE_NAME>\n"
    "      --ignoreForNormalization [<IGNORE_FOR_NORMALIZATION>...]\n"
    "          Comma-separated list (or repeated) of chrom names to ignore for normalization\n"
    "      --region <REGION>\n"
    "          Restrict to one reference (CHROM) or one interval of it (CHROM:START:END)\n"
    "      --fixedStep\n"
    "  -v, --verbose\n"
    "  -h, --help\n"
    "          Print help\n"
    "  -V, --version\n"
    "          Print version\n";

// For a successful parse, status is -1 and to_stdout is false, which no error or help case
// produces.
struct Outcome {
  std::string text;
  bool to_stdout;
  int status;
};

// The parser receives an argv-like list, with the program path as its first element.
std::vector<std::string> command_line(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/velkin");
  return args;
}

// A successful parse comes back as its debug text behind a "(parsed) " prefix. A row that expected
// an error then fails and shows what was parsed instead.
Outcome report_of(std::vector<std::string> args) {
  auto parsed = velkin::try_parse_cli(command_line(std::move(args)));
  if (parsed) return {"(parsed) " + velkin::fmt_cli_debug(*parsed), false, -1};
  return {parsed.error().text(), parsed.error().to_stdout, parsed.error().status};
}

// The Cli of a command line with the two required options and `args`.
Cli cli_of(std::vector<std::string> args) {
  // The required options go first, so a row's own arguments can still repeat them and trigger the
  // multiple-use error.
  args.insert(args.begin(), {"--bam", "in.bam", "--outFileName", "out.bw"});
  auto parsed = velkin::try_parse_cli(command_line(std::move(args)));
  // On failure, the parser's message is streamed into the test output.
  EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().text());
  // A default Cli is returned after a failed parse so the calling test can go on and report its
  // own mismatches.
  return parsed ? std::move(*parsed) : Cli{};
}

// Help and version are the only outcomes here that go to standard output with status 0.
TEST(VelkinCli, HelpAndVersionGoToStandardOutput) {
  for (const char* flag : {"-h", "--help"}) {
    const Outcome outcome = report_of({flag});
    EXPECT_EQ(outcome.text, kHelp);
    EXPECT_TRUE(outcome.to_stdout);
    EXPECT_EQ(outcome.status, 0);
  }
  // The third case answers -V although --outFileName is missing, so the version request comes
  // before the required-option check.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-V"}, {"--version"}, {"--bam", "x", "-V"}}) {
    const Outcome outcome = report_of(args);
    EXPECT_EQ(outcome.text, "velkin 0.1.0\n");
    EXPECT_TRUE(outcome.to_stdout);
    EXPECT_EQ(outcome.status, 0);
  }
}

// Missing required options list each absent one, and the usage line names the required options
// plus any flags given. In the second row, -v adds --verbose to it.
TEST(VelkinCli, MissingRequiredOptions) {
  struct Row {
    std::vector<std::string> args;
    std::string text;
  };
  const std::vector<Row> rows = {
      {{},
       "error: the following required arguments were not provided:\n"
       "  --bam <BAM>\n"
       "  --outFileName <OUT_FILE_NAME>\n"
       "\n"
       "Usage: velkin --bam <BAM> --outFileName <OUT_FILE_NAME>\n"},
      {{"-o", "out.bw", "-v"},
       "error: the following required arguments were not provided:\n"
       "  --bam <BAM>\n"
       "\n"
       "Usage: velkin --bam <BAM> --outFileName <OUT_FILE_NAME> --verbose\n"},
  };
  // Every missing-option error goes to standard error with status 2.
  for (const Row& row : rows) {
    const Outcome outcome = report_of(row.args);
    EXPECT_EQ(outcome.text, row.text + kHint);
    EXPECT_FALSE(outcome.to_stdout);
    EXPECT_EQ(outcome.status, 2);
  }
}

// Each row's arguments follow the required options, and every error ends with the hint.
TEST(VelkinCli, CommandLineErrors) {
  struct Row {
    std::vector<std::string> args;  // after --bam in.bam --outFileName out.bw
    std::string text;
  };
  const std::string usage = kUsage;
  // Integer values outside their type's range name it, as 256 against 0..=255 for the mapping
  // quality. A number too large for the wider parse, such as the --binSize row, reports "number
  // too large" instead. A negative value written as --binSize=-5 is read as the value, but after a
  // space -5 is taken as an unexpected argument. --effectiveGenomeSize rejects -5 as an invalid
  // digit rather than by range. An option that takes a value and is followed by another option
  // name reports that no value was supplied. Invalid UTF-8 in any argument fails the whole line.
  const std::vector<Row> rows = {
      {{"--minMappingQuality", "300"},
       "error: invalid value '300' for '--minMappingQuality <MIN_MAPPING_QUALITY>': 300 is not in "
       "0..=255\n"},
      {{"--minMappingQuality", "256"},
       "error: invalid value '256' for '--minMappingQuality <MIN_MAPPING_QUALITY>': 256 is not in "
       "0..=255\n"},
      {{"--samFlagExclude", "65536"},
       "error: invalid value '65536' for '--samFlagExclude <SAM_FLAG_EXCLUDE>': 65536 is not in "
       "0..=65535\n"},
      {{"--binSize", "4294967296"},
       "error: invalid value '4294967296' for '--binSize <BIN_SIZE>': 4294967296 is not in "
       "0..=4294967295\n"},
      {{"--binSize=-5"},
       "error: invalid value '-5' for '--binSize <BIN_SIZE>': -5 is not in 0..=4294967295\n"},
      {{"--binSize", "9223372036854775808"},
       "error: invalid value '9223372036854775808' for '--binSize <BIN_SIZE>': number too large "
       "to fit in target type\n"},
      {{"--extendReads=-9223372036854775809"},
       "error: invalid value '-9223372036854775809' for '--extendReads <EXTEND_READS>': number "
       "too small to fit in target type\n"},
      {{"--samFlagInclude", "0x2"},
       "error: invalid value '0x2' for '--samFlagInclude <SAM_FLAG_INCLUDE>': invalid digit found "
       "in string\n"},
      {{"--binSize="},
       "error: invalid value '' for '--binSize <BIN_SIZE>': cannot parse integer from empty "
       "string\n"},
      {{"--effectiveGenomeSize=-5"},
       "error: invalid value '-5' for '--effectiveGenomeSize <EFFECTIVE_GENOME_SIZE>': invalid "
       "digit found in string\n"},
      {{"-p", "18446744073709551616"},
       "error: invalid value '18446744073709551616' for '--numberOfProcessors "
       "<NUMBER_OF_PROCESSORS>': number too large to fit in target type\n"},
      {{"--scaleFactor", "1,5"},
       "error: invalid value '1,5' for '--scaleFactor <SCALE_FACTOR>': invalid float literal\n"},
      {{"--scaleFactor="},
       "error: invalid value '' for '--scaleFactor <SCALE_FACTOR>': cannot parse float from "
       "empty string\n"},
      {{"--binSize"},
       "error: a value is required for '--binSize <BIN_SIZE>' but none was supplied\n"},
      {{"--region", "--verbose"},
       "error: a value is required for '--region <REGION>' but none was supplied\n"},
      {{"--binSize", "-5"}, "error: unexpected argument '-5' found\n" + usage},
      {{"--bogus"},
       "error: unexpected argument '--bogus' found\n\n"
       "Usage: velkin --bam <BAM> --outFileName <OUT_FILE_NAME>\n"},
      {{"extra"}, "error: unexpected argument 'extra' found\n" + usage},
      {{"-x"}, "error: unexpected argument '-x' found\n" + usage},
      {{"--verbose", "--verbose"},
       "error: the argument '--verbose' cannot be used multiple times\n" + usage},
      {{"--bam", "again.bam"},
       "error: the argument '--bam <BAM>' cannot be used multiple times\n" + usage},
      {{"-v", "--binSize", "10", "--binSize=20"},
       "error: the argument '--binSize <BIN_SIZE>' cannot be used multiple times\n" + usage},
      {{"--verbose=true"},
       "error: unexpected value 'true' for '--verbose' found; no more were expected\n\n"
       "Usage: velkin --bam <BAM> --outFileName <OUT_FILE_NAME> --verbose\n"},
      {{"--region", "chr\xff"},
       "error: invalid UTF-8 was detected in one or more arguments\n" + usage},
      {{"--ignoreForNormalization", "chrX", "\xc3"},
       "error: invalid UTF-8 was detected in one or more arguments\n" + usage},
  };
  // Each row's error must go to standard error with status 2. The failure message prints the row's
  // own arguments.
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    args.insert(args.begin(), {"--bam", "in.bam", "--outFileName", "out.bw"});
    const Outcome outcome = report_of(args);
    EXPECT_EQ(outcome.text, row.text + kHint) << ::testing::PrintToString(row.args);
    EXPECT_FALSE(outcome.to_stdout);
    EXPECT_EQ(outcome.status, 2);
  }
}

// An unknown long option close to a real one gets a tip, and the usage line then lists the
// suggested option after the required ones and any flags given.
TEST(VelkinCli, MisspeltOptionGetsATip) {
  EXPECT_EQ(report_of({"--binsize", "10"}).text,
            std::string("error: unexpected argument '--binsize' found\n"
                        "\n"
                        "  tip: a similar argument exists: '--binSize'\n"
                        "\n"
                        "Usage: velkin --bam <BAM> --outFileName <OUT_FILE_NAME> --binSize "
                        "<BIN_SIZE>\n") +
                kHint);
  EXPECT_EQ(report_of({"-v", "--normalise=CPM"}).text,
            std::string("error: unexpected argument '--normalise' found\n"
                        "\n"
                        "  tip: a similar argument exists: '--normalizeUsing'\n"
                        "\n"
                        "Usage: velkin --bam <BAM> --outFileName <OUT_FILE_NAME> --verbose "
                        "--normalizeUsing <NORMALIZE_USING>\n") +
                kHint);
}

// Debug text with only --verbose given shows every field in order, with defaults filled in.
// Optional fields show None, and the empty list shows [].
TEST(VelkinCli, DefaultsFillEveryField) {
  const Cli cli = cli_of({"--verbose"});
  EXPECT_EQ(velkin::fmt_cli_debug(cli),
            "Cli { bam: \"in.bam\", out_file_name: \"out.bw\", out_file_format: \"bigwig\", "
            "bin_size: 50, number_of_processors: 1, scale_factor: 1.0, normalize_using: \"None\", "
            "effective_genome_size: None, extend_reads: None, min_mapping_quality: 0, "
            "sam_flag_include: 0, sam_flag_exclude: 0, ignore_duplicates: false, "
            "min_fragment_length: 0, max_fragment_length: 0, center_reads: false, "
            "skip_non_covered_regions: false, black_list_file_name: None, "
            "ignore_for_normalization: [], region: None, fixed_step: false, verbose: true }");
}

// "+25" is accepted as 25, and "-p4" joins a short option to its value. The texts "BEDGRAPH" and
// "rpkm" are stored exactly as given. ignore_for_normalization stays empty because it is not
// passed.
TEST(VelkinCli, EveryOptionReachesItsField) {
  const Cli cli = cli_of({"--outFileFormat",
                          "BEDGRAPH",
                          "--binSize",
                          "+25",
                          "-p4",
                          "--scaleFactor",
                          "2.5",
                          "--normalizeUsing",
                          "rpkm",
                          "--effectiveGenomeSize",
                          "2700000000",
                          "-e",
                          "200",
                          "--minMappingQuality",
                          "255",
                          "--samFlagInclude",
                          "1",
                          "--samFlagExclude=65535",
                          "--ignoreDuplicates",
                          "--minFragmentLength",
                          "10",
                          "--maxFragmentLength",
                          "4294967295",
                          "--centerReads",
                          "--skipNonCoveredRegions",
                          "-L",
                          "bl.bed",
                          "--region",
                          "chr1:1:100",
                          "--fixedStep",
                          "-v"});
  EXPECT_EQ(cli.bam, "in.bam");
  EXPECT_EQ(cli.out_file_name, "out.bw");
  EXPECT_EQ(cli.out_file_format, "BEDGRAPH");
  EXPECT_EQ(cli.bin_size, 25u);
  EXPECT_EQ(cli.number_of_processors, 4u);
  EXPECT_EQ(cli.scale_factor, 2.5);
  EXPECT_EQ(cli.normalize_using, "rpkm");
  EXPECT_EQ(cli.effective_genome_size, 2700000000u);
  EXPECT_EQ(cli.extend_reads, 200u);
  EXPECT_EQ(cli.min_mapping_quality, 255);
  EXPECT_EQ(cli.sam_flag_include, 1);
  EXPECT_EQ(cli.sam_flag_exclude, 65535);
  EXPECT_TRUE(cli.ignore_duplicates);
  EXPECT_EQ(cli.min_fragment_length, 10u);
  EXPECT_EQ(cli.max_fragment_length, 4294967295u);
  EXPECT_TRUE(cli.center_reads);
  EXPECT_TRUE(cli.skip_non_covered_regions);
  EXPECT_EQ(cli.black_list_file_name, "bl.bed");
  EXPECT_TRUE(cli.ignore_for_normalization.empty());
  EXPECT_EQ(cli.region, "chr1:1:100");
  EXPECT_TRUE(cli.fixed_step);
  EXPECT_TRUE(cli.verbose);
}

// Zero is accepted for --binSize and -p, and so is the largest 32-bit bin size. "--region=" gives
// an empty region, and a lone "-" is taken as a value for -L.
TEST(VelkinCli, EdgeValuesThatAreAccepted) {
  EXPECT_EQ(cli_of({"--binSize", "0"}).bin_size, 0u);
  EXPECT_EQ(cli_of({"--binSize", "4294967295"}).bin_size, 4294967295u);
  EXPECT_EQ(cli_of({"--binSize", "+50"}).bin_size, 50u);
  EXPECT_EQ(cli_of({"--scaleFactor=-1"}).scale_factor, -1.0);
  EXPECT_EQ(cli_of({"-p", "0"}).number_of_processors, 0u);
  EXPECT_EQ(cli_of({"--region="}).region, "");
  EXPECT_EQ(cli_of({"--outFileFormat", ""}).out_file_format, "");
  EXPECT_EQ(cli_of({"-L", "-"}).black_list_file_name, "-");
}

// Values are split at single spaces only: two spaces leave an empty name between them, while
// commas and tabs stay inside a name. Each use of the option appends its values. Values run on
// until the next option, and an option right after it leaves the list empty.
TEST(VelkinCli, IgnoreForNormalizationSplitsAtSpacesOnly) {
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> names;
  };
  const std::vector<Row> rows = {
      {{"--ignoreForNormalization", "chrX", "--ignoreForNormalization", "chrY chrM"},
       {"chrX", "chrY", "chrM"}},
      {{"--ignoreForNormalization", "chrX,chrY"}, {"chrX,chrY"}},
      {{"--ignoreForNormalization", "--verbose"}, {}},
      {{"--ignoreForNormalization"}, {}},
      {{"--ignoreForNormalization", "a", "b", "-v", "--ignoreForNormalization=c"}, {"a", "b", "c"}},
      {{"--ignoreForNormalization", "a  b"}, {"a", "", "b"}},
      {{"--ignoreForNormalization", "chrUn\tx", "-"}, {"chrUn\tx", "-"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cli_of(row.args).ignore_for_normalization, row.names)
        << ::testing::PrintToString(row.args);
  }
}

// Quotes and backslashes are escaped, bytes that are not valid UTF-8 appear as \xFF-style escapes,
// and tab and newline use \t and \n. Valid UTF-8 and single quotes pass through unchanged. Set
// optional fields appear as Some(...).
TEST(VelkinCli, DebugTextQuotesPathsAndTexts) {
  Cli cli = cli_of({});
  cli.bam = "my \"reads\"\\1.bam";
  cli.out_file_name = "out\xff\xfe.bw";
  cli.black_list_file_name = "tab\there\n.bed";
  cli.region = "chr1's";
  cli.ignore_for_normalization = {"chr\xc3\xa9", "a\"b", ""};
  cli.effective_genome_size = 3;
  cli.extend_reads = 0;
  const std::string text = velkin::fmt_cli_debug(cli);
  EXPECT_NE(text.find("bam: \"my \\\"reads\\\"\\\\1.bam\", "), std::string::npos) << text;
  EXPECT_NE(text.find("out_file_name: \"out\\xFF\\xFE.bw\", "), std::string::npos) << text;
  EXPECT_NE(text.find("black_list_file_name: Some(\"tab\\there\\n.bed\"), "), std::string::npos);
  EXPECT_NE(text.find("region: Some(\"chr1's\"), "), std::string::npos);
  EXPECT_NE(text.find("ignore_for_normalization: [\"chr\xc3\xa9\", \"a\\\"b\", \"\"], "),
            std::string::npos);
  EXPECT_NE(text.find("effective_genome_size: Some(3), extend_reads: Some(0), "),
            std::string::npos);
}

// Whole numbers gain ".0". Exponent form appears from 1e16 up and below 1e-4, so 1e-4 prints
// plainly while 2.5e-5 does not. NaN prints as "NaN", the infinities as "inf" and "-inf", and -0
// keeps its sign as "-0.0".
TEST(VelkinCli, ScaleFactorDebugForm) {
  struct Row {
    const char* argument;
    const char* shown;
  };
  const Row rows[] = {
      {"1", "1.0"},           {"0.5", "0.5"},
      {"100.25", "100.25"},   {"1e-3", "0.001"},
      {"1e-4", "0.0001"},     {"2.5e-5", "2.5e-5"},
      {"1e16", "1e16"},       {"9999999999999998", "9999999999999998.0"},
      {"1.5e300", "1.5e300"}, {"-1", "-1.0"},
      {"-0", "-0.0"},         {"0", "0.0"},
      {"nan", "NaN"},         {"inf", "inf"},
      {"-Infinity", "-inf"},  {"0.1", "0.1"},
      {"1e-320", "1e-320"},   {"123456789.125", "123456789.125"},
      {"-3e-7", "-3e-7"},
  };
  // Each form is checked both from debug_f64 and inside the full debug text. The trailing ", "
  // stops a longer number from matching by its prefix.
  for (const Row& row : rows) {
    const Cli cli = cli_of({std::string("--scaleFactor=") + row.argument});
    EXPECT_EQ(platform::cli::debug_f64(cli.scale_factor), row.shown) << row.argument;
    EXPECT_NE(velkin::fmt_cli_debug(cli).find(std::string("scale_factor: ") + row.shown + ", "),
              std::string::npos);
  }
}

}  // namespace

/*
 * Tests try_parse_cli, which turns a command line into a Cli variant holding ReferencePoint or
 * ScaleRegions, or into a report with its text, whether it goes to standard output, and an exit
 * status. Help, version and error reports are compared with the whole expected text. Help asked
 * for goes to standard output with status 0. Errors, and the help shown when no arguments are
 * given, go to standard error with status 2. Successful parses check the defaults and that every
 * option reaches its field in CommonArgs or in the subcommand's own fields. The expected help
 * texts are built from shared pieces, so the common option block is written once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "orsimo/src/cli.hpp"

namespace {

using orsimo::Cli;
using orsimo::CommonArgs;
using orsimo::ReferencePoint;
using orsimo::ScaleRegions;

// Every command-line error report ends with this hint.
constexpr const char* kHint = "\nFor more information, try '--help'.\n";
// The top-level usage line that follows errors found before a subcommand is chosen.
constexpr const char* kTopUsage = "\nUsage: orsimo <COMMAND>\n";
// The general reference-point usage that follows most errors inside that subcommand.
constexpr const char* kReferencePointUsage =
    "\nUsage: orsimo reference-point [OPTIONS] --scoreFileName <SCORE_FILE_NAME>... "
    "--regionsFileName <REGIONS_FILE_NAME>... --outFileName <OUT_FILE_NAME>\n";

// The exact top-level help, expected both for --help and for a bare program name.
const char* const kTopHelp =
    "Score matrix of bigWig tracks over BED/GTF regions, binned around each region\n"
    "\n"
    "Usage: orsimo <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  reference-point  Compute the score matrix relative to a reference point (TSS, TES, or "
    "center)\n"
    "  scale-regions    Scale all regions to the same length and compute the score matrix\n"
    "  help             Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -h, --help     Print help\n"
    "  -V, --version  Print version\n";

// The option block shared by both subcommands, in printed order. Each description sits on its own
// indented line under its flag, and long descriptions wrap onto a further line with the same
// indent.
const char* const kCommonOptionsHelp =
    "Options:\n"
    "  -S, --scoreFileName <SCORE_FILE_NAME>...\n"
    "          Score (bigWig) file(s)\n"
    "  -R, --regionsFileName <REGIONS_FILE_NAME>...\n"
    "          Region (BED/GTF) file(s)\n"
    "  -o, --outFileName <OUT_FILE_NAME>\n"
    "          Output gzipped matrix file (consumed by Tarrowin/Melquist)\n"
    "      --outFileNameMatrix <OUT_FILE_NAME_MATRIX>\n"
    "          Optional plain-text matrix output\n"
    "      --outFileSortedRegions <OUT_FILE_SORTED_REGIONS>\n"
    "          Optional sorted regions BED output\n"
    "  -b, --beforeRegionStartLength <BEFORE_REGION_START_LENGTH>\n"
    "          Distance upstream of the reference point (bp) [default: 500]\n"
    "  -a, --afterRegionStartLength <AFTER_REGION_START_LENGTH>\n"
    "          Distance downstream of the reference point or end (bp) [default: 1500]\n"
    "      --binSize <BIN_SIZE>\n"
    "          Bin size in bp [default: 10]\n"
    "      --averageTypeBins <AVERAGE_TYPE_BINS>\n"
    "          Aggregation type per bin: mean, median, min, max, sum, std [default: mean]\n"
    "      --skipZeros\n"
    "          Skip rows whose all values are zero\n"
    "      --missingDataAsZero\n"
    "          Treat missing values as zero\n"
    "      --minThreshold <MIN_THRESHOLD>\n"
    "          Discard rows whose any value is below this threshold\n"
    "      --maxThreshold <MAX_THRESHOLD>\n"
    "          Discard rows whose any value is above this threshold\n"
    "      --scale <SCALE>\n"
    "          Multiply matrix values by this scalar [default: 1]\n"
    "      --nanAfterEnd\n"
    "          Use NaN past the end of regions instead of bigwig values\n"
    "      --metagene\n"
    "          Treat the BED file as containing transcripts with multi-exon metagene mode\n"
    "      --blackListFileName <BLACK_LIST_FILE_NAME>\n"
    "          Optional BED file of blacklisted intervals. Regions overlapping any blacklisted "
    "interval\n"
    "          are dropped before the matrix is computed\n"
    "      --samplesLabel <SAMPLES_LABEL>...\n"
    "          Per-sample labels (default: filenames stem)\n"
    "      --smartLabels\n"
    "          quarnel compatibility: use clean filename stems as sample labels. Currently a "
    "no-op\n"
    "          because filename stems are used by default\n"
    "  -p, --numberOfProcessors <NUMBER_OF_PROCESSORS>\n"
    "          Number of processors to use [default: 1]\n"
    "      --sortRegions <SORT_REGIONS>\n"
    "          Sort regions: no, ascend, descend, keep [default: keep]\n"
    "      --sortUsing <SORT_USING>\n"
    "          Sort using statistic: mean, median, max, min, sum, region_length [default: mean]\n"
    "      --verbose\n"
    "          Verbose logging\n"
    "  -q, --quiet\n"
    "          Quiet mode\n";

// The help of a subcommand: what it does, its usage, the common options, then its own.
std::string subcommand_help(const std::string& name, const std::string& about,
                            const std::string& own_options) {
  // The usage line names the three required options; the subcommand's own options follow the
  // common block, and -h closes the list.
  return about + "\n\nUsage: orsimo " + name +
         " [OPTIONS] --scoreFileName <SCORE_FILE_NAME>... --regionsFileName "
         "<REGIONS_FILE_NAME>... --outFileName <OUT_FILE_NAME>\n\n" +
         kCommonOptionsHelp + own_options +
         "  -h, --help\n"
         "          Print help\n";
}

// reference-point adds only --referencePoint after the common block.
const std::string kReferencePointHelp =
    subcommand_help("reference-point",
                    "Compute the score matrix relative to a reference point (TSS, TES, or center)",
                    "      --referencePoint <REFERENCE_POINT>\n"
                    "          Reference point: TSS, TES, or center [default: TSS]\n");

// scale-regions adds the body length and the two unscaled lengths after the common block.
const std::string kScaleRegionsHelp = subcommand_help(
    "scale-regions", "Scale all regions to the same length and compute the score matrix",
    "  -m, --regionBodyLength <REGION_BODY_LENGTH>\n"
    "          Length in bases to which the body is scaled [default: 1000]\n"
    "      --unscaled5prime <UNSCALED_5_PRIME>\n"
    "          Length to leave un-scaled at the 5' end [default: 0]\n"
    "      --unscaled3prime <UNSCALED_3_PRIME>\n"
    "          Length to leave un-scaled at the 3' end [default: 0]\n");

// try_parse_cli expects the program path as the first argument, as argv would give it; the test
// rows leave it out.
std::vector<std::string> command_line(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/local/bin/orsimo");
  return args;
}

// `args` after "reference-point" and its three required options.
std::vector<std::string> reference_point_args(std::vector<std::string> args) {
  // Puts the subcommand and its three required options first, so each case lists only what it
  // adds. A case that passes -o again therefore hits the multiple-use error.
  args.insert(args.begin(), {"reference-point", "-S", "a.bw", "-R", "r.bed", "-o", "m.gz"});
  return args;
}

// A command line (after the program's path) and the report it gives instead of a Cli: the whole
// text, where it goes and the exit status.
struct ReportRow {
  std::vector<std::string> args;
  // The whole report, compared exactly.
  std::string text;
  // True for help and version, which go to standard output.
  bool to_stdout = false;
  // 2 unless a row says otherwise; error rows keep it.
  int status = 2;
};

// A command-line error: its text and the hint, on standard error, status 2.
ReportRow error_row(std::vector<std::string> args, const std::string& text) {
  // Error rows rely on the defaults: standard error and status 2.
  return {std::move(args), text + kHint};
}

// Every row must fail to parse; a row that parses is recorded as a failure and the remaining rows
// still run.
void expect_reports(const std::vector<ReportRow>& rows) {
  for (const ReportRow& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    auto parsed = orsimo::try_parse_cli(command_line(row.args));
    if (parsed) {
      ADD_FAILURE() << "parsed";
      continue;
    }
    // text() gives the full report as it would be printed.
    EXPECT_EQ(parsed.error().text(), row.text);
    EXPECT_EQ(parsed.error().to_stdout, row.to_stdout);
    EXPECT_EQ(parsed.error().status, row.status);
  }
}

// Parses a command line that must succeed. On failure it records the report text and returns a
// default Cli, so the calling test can go on.
Cli cli_of(std::vector<std::string> args) {
  auto parsed = orsimo::try_parse_cli(command_line(std::move(args)));
  EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().text());
  return parsed ? std::move(*parsed) : Cli{};
}

// A reference-point command line with the three required options and `args`.
ReferencePoint reference_point(std::vector<std::string> args) {
  Cli cli = cli_of(reference_point_args(std::move(args)));
  EXPECT_TRUE(std::holds_alternative<ReferencePoint>(cli));
  // When the parse gave another alternative, the expectation above has already failed and a
  // default ReferencePoint is returned.
  return std::holds_alternative<ReferencePoint>(cli) ? std::get<ReferencePoint>(cli)
                                                     : ReferencePoint{};
}

// A bare program name prints the top help to standard error with status 2, while --help, -h and
// "help" print it to standard output with status 0. A subcommand's help comes from -h or --help
// after it, even before the required options are complete, or from "help" followed by its name.
TEST(OrsimoCli, HelpVersionAndNoArguments) {
  expect_reports({
      {{}, kTopHelp, false, 2},
      {{"--help"}, kTopHelp, true, 0},
      {{"-h"}, kTopHelp, true, 0},
      {{"help"}, kTopHelp, true, 0},
      {{"-V"}, "orsimo 0.1.0\n", true, 0},
      {{"--version"}, "orsimo 0.1.0\n", true, 0},
      {{"reference-point", "--help"}, kReferencePointHelp, true, 0},
      {{"reference-point", "-S", "a.bw", "-h"}, kReferencePointHelp, true, 0},
      {{"help", "reference-point"}, kReferencePointHelp, true, 0},
      {{"scale-regions", "-h"}, kScaleRegionsHelp, true, 0},
      {{"help", "scale-regions"}, kScaleRegionsHelp, true, 0},
  });
}

// Missing required options are listed in order, then a usage line naming the required options plus
// any others already given; -m shows up in the scale-regions one. Options placed before the
// subcommand are rejected against the top-level usage. Unknown subcommands are rejected, with a
// tip when a close name exists, and a misspelled option before the subcommand gets a tip naming
// both. A value-taking option followed by another option, or by nothing, reports the missing value
// with no usage line.
TEST(OrsimoCli, CommandLineErrors) {
  const std::string rp_usage = kReferencePointUsage;
  const std::string top_usage = kTopUsage;
  const std::string required_usage =
      "\nUsage: orsimo reference-point --scoreFileName <SCORE_FILE_NAME>... --regionsFileName "
      "<REGIONS_FILE_NAME>... --outFileName <OUT_FILE_NAME>";
  expect_reports({
      error_row({"reference-point"},
                "error: the following required arguments were not provided:\n"
                "  --scoreFileName <SCORE_FILE_NAME>...\n"
                "  --regionsFileName <REGIONS_FILE_NAME>...\n"
                "  --outFileName <OUT_FILE_NAME>\n" +
                    required_usage + "\n"),
      error_row({"scale-regions", "-o", "m.gz", "-m", "0"},
                "error: the following required arguments were not provided:\n"
                "  --scoreFileName <SCORE_FILE_NAME>...\n"
                "  --regionsFileName <REGIONS_FILE_NAME>...\n\n"
                "Usage: orsimo scale-regions --scoreFileName <SCORE_FILE_NAME>... "
                "--regionsFileName <REGIONS_FILE_NAME>... --outFileName <OUT_FILE_NAME> "
                "--regionBodyLength <REGION_BODY_LENGTH>\n"),
      error_row({"reference-point", "-V"}, "error: unexpected argument '-V' found\n" + rp_usage),
      error_row({"-S", "a.bw", "reference-point"},
                "error: unexpected argument '-S' found\n" + top_usage),
      error_row({"matrix"}, "error: unrecognized subcommand 'matrix'\n" + top_usage),
      error_row({"scale"},
                "error: unrecognized subcommand 'scale'\n\n"
                "  tip: a similar subcommand exists: 'scale-regions'\n" +
                    top_usage),
      error_row({"help", "matrix"}, "error: unrecognized subcommand 'matrix'\n" + top_usage),
      error_row({"--scoreFileNam", "a.bw", "scale-regions"},
                "error: unexpected argument '--scoreFileNam' found\n\n"
                "  tip: 'scale-regions --scoreFileName' exists\n" +
                    top_usage),
      error_row({"reference-point", "-S", "-R", "r.bed"},
                "error: a value is required for '--scoreFileName <SCORE_FILE_NAME>...' but none "
                "was supplied\n"),
      error_row({"reference-point", "-R", "r.bed", "-S"},
                "error: a value is required for '--scoreFileName <SCORE_FILE_NAME>...' but none "
                "was supplied\n"),
  });
}

// Integer options reject a sign of "-", a fraction, and 2^64, which is one past the largest
// unsigned 64-bit value. Float options reject text and an empty value after "=". Giving any
// single-use option or flag twice is rejected, including -q after --quiet, and so is an option of
// the other subcommand or a stray value. An option differing only in case gets a tip. Invalid
// UTF-8 in a label is rejected, unlike in a path. The usage line that follows differs by error:
// some use the general usage, others list the required options plus the one just used.
TEST(OrsimoCli, ErrorsWithinASubcommand) {
  const std::string rp_usage = kReferencePointUsage;
  const std::string used_usage =
      "\nUsage: orsimo reference-point --scoreFileName <SCORE_FILE_NAME>... --regionsFileName "
      "<REGIONS_FILE_NAME>... --outFileName <OUT_FILE_NAME>";
  expect_reports({
      error_row(
          reference_point_args({"--binSize=-1"}),
          "error: invalid value '-1' for '--binSize <BIN_SIZE>': invalid digit found in string\n"),
      error_row(
          reference_point_args({"--binSize", "1.5"}),
          "error: invalid value '1.5' for '--binSize <BIN_SIZE>': invalid digit found in string\n"),
      error_row(reference_point_args({"-b", "18446744073709551616"}),
                "error: invalid value '18446744073709551616' for '--beforeRegionStartLength "
                "<BEFORE_REGION_START_LENGTH>': number too large to fit in target type\n"),
      error_row(reference_point_args({"--scale", "x"}),
                "error: invalid value 'x' for '--scale <SCALE>': invalid float literal\n"),
      error_row(
          reference_point_args({"--minThreshold="}),
          "error: invalid value '' for '--minThreshold <MIN_THRESHOLD>': cannot parse float from "
          "empty string\n"),
      error_row(
          reference_point_args({"--binSize", "5", "--binSize", "6"}),
          "error: the argument '--binSize <BIN_SIZE>' cannot be used multiple times\n" + rp_usage),
      error_row(reference_point_args({"--quiet", "-q"}),
                "error: the argument '--quiet' cannot be used multiple times\n" + rp_usage),
      error_row(
          reference_point_args({"-o", "n.gz"}),
          "error: the argument '--outFileName <OUT_FILE_NAME>' cannot be used multiple times\n" +
              rp_usage),
      error_row(reference_point_args({"--regionBodyLength", "5"}),
                "error: unexpected argument '--regionBodyLength' found\n" + used_usage + "\n"),
      error_row(reference_point_args({"--binsize", "5"}),
                "error: unexpected argument '--binsize' found\n\n"
                "  tip: a similar argument exists: '--binSize'\n" +
                    used_usage + " --binSize <BIN_SIZE>\n"),
      error_row(reference_point_args({"-m", "5"}),
                "error: unexpected argument '-m' found\n" + rp_usage),
      error_row(reference_point_args({"extra.bw"}),
                "error: unexpected argument 'extra.bw' found\n" + rp_usage),
      error_row(reference_point_args({"--verbose=1"}),
                "error: unexpected value '1' for '--verbose' found; no more were expected\n" +
                    used_usage + " --verbose\n"),
      error_row(reference_point_args({"--samplesLabel", "\xff"}),
                "error: invalid UTF-8 was detected in one or more arguments\n" + rp_usage),
      error_row({"scale-regions", "-S", "a", "-R", "b", "-o", "c", "--referencePoint", "TES"},
                "error: unexpected argument '--referencePoint' found\n\n"
                "Usage: orsimo scale-regions --scoreFileName <SCORE_FILE_NAME>... "
                "--regionsFileName <REGIONS_FILE_NAME>... --outFileName <OUT_FILE_NAME>\n"),
  });
}

// With only the required options, the optional outputs, thresholds, blacklist and labels are
// absent. Flags are off, and text options hold their default strings.
TEST(OrsimoCli, DefaultsOfReferencePoint) {
  const ReferencePoint chosen = reference_point({});
  const CommonArgs& common = chosen.common;
  EXPECT_EQ(common.score_file_name, std::vector<std::string>{"a.bw"});
  EXPECT_EQ(common.regions_file_name, std::vector<std::string>{"r.bed"});
  EXPECT_EQ(common.out_file_name, "m.gz");
  EXPECT_EQ(common.out_file_name_matrix, std::nullopt);
  EXPECT_EQ(common.out_file_sorted_regions, std::nullopt);
  EXPECT_EQ(common.before_region_start_length, 500u);
  EXPECT_EQ(common.after_region_start_length, 1500u);
  EXPECT_EQ(common.bin_size, 10u);
  EXPECT_EQ(common.average_type_bins, "mean");
  EXPECT_FALSE(common.skip_zeros);
  EXPECT_FALSE(common.missing_data_as_zero);
  EXPECT_EQ(common.min_threshold, std::nullopt);
  EXPECT_EQ(common.max_threshold, std::nullopt);
  EXPECT_EQ(common.scale, 1.0);
  EXPECT_FALSE(common.nan_after_end);
  EXPECT_FALSE(common.metagene);
  EXPECT_EQ(common.black_list_file_name, std::nullopt);
  EXPECT_EQ(common.samples_label, std::nullopt);
  EXPECT_FALSE(common.smart_labels);
  EXPECT_EQ(common.number_of_processors, 1u);
  EXPECT_EQ(common.sort_regions, "keep");
  EXPECT_EQ(common.sort_using, "mean");
  EXPECT_FALSE(common.verbose);
  EXPECT_FALSE(common.quiet);
  EXPECT_EQ(chosen.reference_point, "TSS");
}

// Repeated -S and -R append across occurrences, with values given either after a space or after
// "=". Text options are kept as written, with no case change or check ("Median", "DESCEND",
// "foo"). "-inf" and "nan" parse as thresholds and "+7" as a length. Zero is accepted for bin
// size, processors and body length, and "-p0" attaches a value to a short option. Commas inside a
// label don't split it.
TEST(OrsimoCli, EveryCommonOptionReachesItsField) {
  const Cli cli = cli_of({"scale-regions",
                          "-S",
                          "s1.bw",
                          "s2.bw",
                          "-R",
                          "r1.bed",
                          "-S",
                          "s3.bw",
                          "--regionsFileName=r2.gtf",
                          "--outFileName",
                          "m.gz",
                          "--outFileNameMatrix",
                          "m.tab",
                          "--outFileSortedRegions",
                          "s.bed",
                          "-b",
                          "0",
                          "-a",
                          "+7",
                          "--binSize",
                          "0",
                          "--averageTypeBins",
                          "Median",
                          "--skipZeros",
                          "--missingDataAsZero",
                          "--minThreshold=-inf",
                          "--maxThreshold",
                          "nan",
                          "--scale",
                          "2.5",
                          "--nanAfterEnd",
                          "--metagene",
                          "--blackListFileName",
                          "bl.bed",
                          "--samplesLabel",
                          "x,y",
                          "z",
                          "--smartLabels",
                          "-p0",
                          "--sortRegions",
                          "DESCEND",
                          "--sortUsing",
                          "foo",
                          "--verbose",
                          "-q",
                          "-m",
                          "0",
                          "--unscaled5prime",
                          "12",
                          "--unscaled3prime=34"});
  ASSERT_TRUE(std::holds_alternative<ScaleRegions>(cli));
  const ScaleRegions& chosen = std::get<ScaleRegions>(cli);
  const CommonArgs& common = chosen.common;
  EXPECT_EQ(common.score_file_name, (std::vector<std::string>{"s1.bw", "s2.bw", "s3.bw"}));
  EXPECT_EQ(common.regions_file_name, (std::vector<std::string>{"r1.bed", "r2.gtf"}));
  EXPECT_EQ(common.out_file_name, "m.gz");
  EXPECT_EQ(common.out_file_name_matrix, "m.tab");
  EXPECT_EQ(common.out_file_sorted_regions, "s.bed");
  EXPECT_EQ(common.before_region_start_length, 0u);
  EXPECT_EQ(common.after_region_start_length, 7u);
  EXPECT_EQ(common.bin_size, 0u);
  EXPECT_EQ(common.average_type_bins, "Median");
  EXPECT_TRUE(common.skip_zeros);
  EXPECT_TRUE(common.missing_data_as_zero);
  EXPECT_EQ(common.min_threshold, -INFINITY);
  ASSERT_TRUE(common.max_threshold.has_value());
  EXPECT_TRUE(std::isnan(*common.max_threshold));
  EXPECT_EQ(common.scale, 2.5);
  EXPECT_TRUE(common.nan_after_end);
  EXPECT_TRUE(common.metagene);
  EXPECT_EQ(common.black_list_file_name, "bl.bed");
  EXPECT_EQ(common.samples_label, (std::vector<std::string>{"x,y", "z"}));
  EXPECT_TRUE(common.smart_labels);
  EXPECT_EQ(common.number_of_processors, 0u);
  EXPECT_EQ(common.sort_regions, "DESCEND");
  EXPECT_EQ(common.sort_using, "foo");
  EXPECT_TRUE(common.verbose);
  EXPECT_TRUE(common.quiet);
  EXPECT_EQ(chosen.region_body_length, 0u);
  EXPECT_EQ(chosen.unscaled_5_prime, 12u);
  EXPECT_EQ(chosen.unscaled_3_prime, 34u);
}

// Without -m or the unscaled options, the body is 1000 bases and both unscaled ends are 0.
TEST(OrsimoCli, ScaleRegionsDefaults) {
  const Cli cli = cli_of({"scale-regions", "-S", "a.bw", "-R", "r.bed", "-o", "m.gz"});
  ASSERT_TRUE(std::holds_alternative<ScaleRegions>(cli));
  const ScaleRegions& chosen = std::get<ScaleRegions>(cli);
  EXPECT_EQ(chosen.region_body_length, 1000u);
  EXPECT_EQ(chosen.unscaled_5_prime, 0u);
  EXPECT_EQ(chosen.unscaled_3_prime, 0u);
}

// A later -S appends to the required one. A label with a comma stays one label, while several
// values after one --samplesLabel become separate labels. An empty --referencePoint= is kept as
// empty text. A path holding bytes that are not valid UTF-8 is kept byte for byte.
TEST(OrsimoCli, ListsAndTexts) {
  EXPECT_EQ(reference_point({"-S", "b.bw", "c.bw"}).common.score_file_name,
            (std::vector<std::string>{"a.bw", "b.bw", "c.bw"}));
  EXPECT_EQ(reference_point({"--samplesLabel", "one,two"}).common.samples_label,
            std::vector<std::string>{"one,two"});
  EXPECT_EQ(reference_point({"--samplesLabel", "one", "two"}).common.samples_label,
            (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(reference_point({"--referencePoint", "center"}).reference_point, "center");
  EXPECT_EQ(reference_point({"--referencePoint="}).reference_point, "");
  const std::string odd_path = "r\xff\xfe.bed";
  EXPECT_EQ(reference_point({"-R", odd_path}).common.regions_file_name,
            (std::vector<std::string>{"r.bed", odd_path}));
  EXPECT_EQ(reference_point({"--numberOfProcessors", "64"}).common.number_of_processors, 64u);
}

}  // namespace

// The settings of a run, made once from the command line: the mode texts parsed (their failures
// held for the steps that report them), the filters and the thread count.
#include "velkin/src/params.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pool/thread_pool.hpp"

namespace velkin {
namespace {

// The settings of a command line given as the fields that differ from the defaults.
Params params_of(const Cli& cli) {
  // make_params fails only on some inputs, such as a zero bin size. Failures of the format and
  // region texts are held inside the returned Params, which is why these helpers can inspect them.
  auto params = make_params(cli);
  EXPECT_TRUE(params) << params.error().report();
  return std::move(*params);
}

// The command line with --region `text`.
Cli cli_with_region(std::string text) {
  Cli cli;
  cli.region = std::move(text);
  return cli;
}

// The region of --region `text`, or the report of its failure.
platform::Result<std::optional<RegionFilter>> parsed_region(const char* text) {
  // The region is held as a Result of an optional filter: an error if the text is bad, empty if no
  // --region was given.
  return params_of(cli_with_region(text)).region;
}

std::optional<RegionFilter> region(const char* text) {
  auto parsed = parsed_region(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  // After a recorded failure this gives an empty region.
  return parsed.value_or(std::nullopt);
}

std::string region_error(const char* text) {
  auto parsed = parsed_region(text);
  EXPECT_FALSE(parsed.has_value()) << text;
  // An unexpected success gives an empty report, which no row expects.
  return parsed ? "" : parsed.error().report();
}

// A zero bin size makes make_params itself fail, unlike a bad format or region text.
TEST(MakeParams, ABinSizeOfZeroIsRefused) {
  Cli cli;
  cli.bin_size = 0;
  auto params = make_params(cli);
  ASSERT_FALSE(params);
  EXPECT_EQ(params.error().report(), "Error: --binSize must be at least 1\n");
}

// The format name is matched without regard to letter case but with no trimming. The error message
// shows the text in lower case ("Wig" becomes "wig"), trailing space included.
TEST(MakeParams, TrackFormatInAnyLetterCase) {
  struct Row {
    const char* text;
    std::optional<TrackFormat> format;  // nothing: the failure below
    const char* error;
  };
  const Row rows[] = {
      {"bigwig", TrackFormat::bigwig, ""},
      {"BigWig", TrackFormat::bigwig, ""},
      {"bedGraph", TrackFormat::bedgraph, ""},
      {"BEDGRAPH", TrackFormat::bedgraph, ""},
      {"Wig", std::nullopt, "Error: Unsupported --outFileFormat: wig\n"},
      {"bigwig ", std::nullopt, "Error: Unsupported --outFileFormat: bigwig \n"},
      {"", std::nullopt, "Error: Unsupported --outFileFormat: \n"},
  };
  for (const Row& row : rows) {
    Cli cli;
    cli.out_file_format = row.text;
    const auto format = params_of(cli).track_format;
    if (row.format) {
      ASSERT_TRUE(format) << row.text;
      EXPECT_EQ(*format, *row.format) << row.text;
    } else {
      ASSERT_FALSE(format) << row.text;
      EXPECT_EQ(format.error().report(), row.error) << row.text;
    }
  }
}

TEST(MakeParams, ThreadsAreTheUsableProcessorsAtMost) {
  const std::size_t usable = platform::usable_processors();
  struct Row {
    std::uint64_t requested;
    std::size_t threads;
  };
  // A request of 0 means every usable processor, and larger requests are capped at that number.
  // The row with 65535 relies on the machine having fewer usable processors than that.
  for (const Row& row : {Row{0, usable}, Row{1, 1}, Row{65535, usable}}) {
    Cli cli;
    cli.number_of_processors = row.requested;
    EXPECT_EQ(params_of(cli).threads, row.threads) << row.requested;
  }
}

// Each command-line field lands in the counting, text-mode or normalisation settings. The
// extension also becomes the normalisation's fragment_length, and the bin size is copied into both
// counting and normalisation.
TEST(MakeParams, FiltersFragmentsAndTextModeAsGiven) {
  Cli cli;
  cli.bin_size = 7;
  cli.min_mapping_quality = 30;
  cli.sam_flag_include = 0x2;
  cli.sam_flag_exclude = 0x400;
  cli.min_fragment_length = 100;
  cli.max_fragment_length = 500;
  cli.ignore_duplicates = true;
  cli.extend_reads = 200;
  cli.center_reads = true;
  cli.fixed_step = true;
  cli.skip_non_covered_regions = true;
  cli.normalize_using = "RPGC";
  cli.effective_genome_size = 1000;
  cli.scale_factor = 0.5;
  cli.ignore_for_normalization = {"chrM"};
  const Params params = params_of(cli);
  const CountSettings& counting = params.counting;
  EXPECT_EQ(counting.bin_size, 7u);
  EXPECT_EQ(counting.filters.min_mapping_quality, 30);
  EXPECT_EQ(counting.filters.sam_flag_include, 0x2);
  EXPECT_EQ(counting.filters.sam_flag_exclude, 0x400);
  EXPECT_EQ(counting.filters.min_fragment_length, 100u);
  EXPECT_EQ(counting.filters.max_fragment_length, 500u);
  EXPECT_TRUE(counting.filters.ignore_duplicates);
  EXPECT_EQ(counting.fragment.extend_reads, 200u);
  EXPECT_TRUE(counting.fragment.center_reads);
  EXPECT_TRUE(params.text_mode.fixed_step);
  EXPECT_TRUE(params.text_mode.skip_non_covered_regions);
  const NormalisationSettings& normalisation = params.normalisation;
  EXPECT_EQ(normalisation.method.value(), NormalisationMethod::RPGC);
  EXPECT_EQ(normalisation.method_text, "RPGC");
  EXPECT_EQ(normalisation.effective_genome_size, 1000u);
  EXPECT_EQ(normalisation.fragment_length, 200u);
  EXPECT_EQ(normalisation.bin_size, 7u);
  EXPECT_EQ(normalisation.scale_factor, 0.5);
  EXPECT_EQ(normalisation.ignored, std::vector<std::string>{"chrM"});
}

TEST(MakeParams, RegionForms) {
  // With no --region the result is a success holding no filter.
  EXPECT_FALSE(params_of({}).region.value().has_value());
  const auto whole = region("chr1");
  EXPECT_EQ(whole->chrom, "chr1");
  EXPECT_FALSE(whole->start.has_value());
  EXPECT_FALSE(whole->end.has_value());
  const auto interval = region("chr1:10:20");
  EXPECT_EQ(interval->chrom, "chr1");
  EXPECT_EQ(interval->start, 10u);
  EXPECT_EQ(interval->end, 20u);
  // Both an empty name and an end up to the largest uint32 are accepted.
  EXPECT_EQ(region("")->chrom, "");
  EXPECT_EQ(region("a:0:4294967295")->end, 4294967295u);
}

TEST(MakeParams, RegionErrorsAreHeldForTheirStep) {
  // A text with two or four colon-separated parts is a bad region, and ":" has two empty parts. A
  // bad number is reported with the number parser's own message, so signs are refused and
  // 4294967296 overflows 32 bits.
  EXPECT_EQ(region_error("chr1:5"), "Error: Bad --region: chr1:5\n");
  EXPECT_EQ(region_error("chr1:1:2:3"), "Error: Bad --region: chr1:1:2:3\n");
  EXPECT_EQ(region_error(":"), "Error: Bad --region: :\n");
  EXPECT_EQ(region_error("chr1:x:10"), "Error: invalid digit found in string\n");
  EXPECT_EQ(region_error("chr1:10:x"), "Error: invalid digit found in string\n");
  EXPECT_EQ(region_error("chr1:+:10"), "Error: invalid digit found in string\n");
  EXPECT_EQ(region_error("chr1:-1:10"), "Error: invalid digit found in string\n");
  EXPECT_EQ(region_error("chr1::10"), "Error: cannot parse integer from empty string\n");
  EXPECT_EQ(region_error("chr1:4294967296:1"), "Error: number too large to fit in target type\n");
  // The start is read first.
  EXPECT_EQ(region_error("chr1::x"), "Error: cannot parse integer from empty string\n");
}

}  // namespace
}  // namespace velkin

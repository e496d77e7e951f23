// The scale factor of a run: each normalisation's arithmetic, its messages, and the mapped-read
// counts it needs from the index.
#include "velkin/src/normalisation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "../common/velkin_fixtures.hpp"
#include "velkin/src/params.hpp"

namespace {

using test_support::chroms_of;
using velkin::ChromList;
using velkin::Cli;

// One index reference as the BAI reader gives it: whether it lists records (a span of chunks) and
// its mapped-read count, when it has one.
velkin::BaiReference reference_of(bool lists_records, std::optional<std::uint64_t> mapped) {
  // Only a reference that lists records gets first and last offsets. A reference built without
  // them stands for one without reads, the "empty" kind in the refusal test.
  velkin::BaiReference reference;
  if (lists_records) {
    reference.first_offset = 100 << 16;
    reference.last_offset = 200 << 16;
  }
  // has_metadata keeps a count of 0 apart from no count at all. The refusal test shows that a
  // counted 0 gives an infinite factor, while a missing count is refused.
  reference.has_metadata = mapped.has_value();
  reference.mapped = mapped.value_or(0);
  return reference;
}

// The index built here has no linear-index entries, only the given references.
velkin::BaiIndex index_of(std::vector<velkin::BaiReference> references) {
  return velkin::BaiIndex{.references = std::move(references), .linear = {}};
}

// --- scale factor ---

// The factor of the run of `cli` over `references`.
platform::Result<velkin::ScaleFactor> scale_of(const Cli& cli, const ChromList& chroms,
                                               std::vector<velkin::BaiReference> references) {
  // A failure of make_params is passed on as a new failure carrying the same error.
  auto params = velkin::make_params(cli);
  if (!params) return platform::fail(std::move(params.error()));
  // The BAM path goes in so that a refusal can name the index file.
  return velkin::scale_factor_of(params->normalisation, chroms, index_of(std::move(references)),
                                 cli.bam);
}

// The factor of an index whose references, all with reads, hold `counts`.
platform::Result<velkin::ScaleFactor> scale(const Cli& cli, const ChromList& chroms,
                                            std::vector<std::uint64_t> counts) {
  // Every count becomes a reference that lists records and has that count, so no row here is
  // refused for a missing count.
  std::vector<velkin::BaiReference> references;
  for (const std::uint64_t count : counts) references.push_back(reference_of(true, count));
  return scale_of(cli, chroms, std::move(references));
}

// The progress line of the run of `cli`.
std::string line_of(const Cli& cli, const ChromList& chroms, std::vector<std::uint64_t> counts) {
  auto factor = scale(cli, chroms, std::move(counts));
  // report() gives the "Error: ...\n" form that the expected lines spell out.
  if (!factor) return factor.error().report();
  return velkin::scale_factor_line(*factor, cli.normalize_using);
}

// The defaults are a bin size of 50 and a user scale factor of 1.0, matching most table rows.
Cli cli_with(std::string method, std::uint32_t bin_size = 50, double scale_factor = 1.0) {
  Cli cli;
  cli.normalize_using = std::move(method);
  cli.bin_size = bin_size;
  cli.scale_factor = scale_factor;
  return cli;
}

// The factors are compared with exact double equality, so the order of multiplications and
// divisions shows up in the last digit. For total 1234567, CPM gives 0.8100005913004317 and BPM
// gives 0.8100005913004316. Worked rows: CPM 1e6 / 2000000 = 0.5, and RPKM 1e9 / (2000000 × 50) =
// 10.0.
TEST(ComputeScaleFactor, EachMethodRoundsInItsOwnOrder) {
  struct Row {
    const char* method;
    std::uint64_t total;
    std::uint32_t bin_size;
    double sf;
    double expected;
  };
  const Row rows[] = {
      {"None", 1234567, 50, 1.0, 1.0},
      {"", 1234567, 50, 2.5, 2.5},
      {"None", 0, 50, -0.0, -0.0},
      {"CPM", 2000000, 50, 1.0, 0.5},
      {"CPM", 1234567, 50, 1.0, 0.8100005913004317},
      {"CPM", 1234567, 50, 2.5, 2.0250014782510792},
      {"CPM", 123456789, 50, 1.0, 0.008100000073710001},
      {"BPM", 1234567, 50, 1.0, 0.8100005913004316},
      {"BPM", 1234567, 7, 1.0, 0.8100005913004317},
      {"BPM", 1234567, 50, 0.3, 0.24300017739012947},
      {"BPM", 123456789, 50, 1.0, 0.00810000007371},
      {"BPM", 3, 50, 0.3, 99999.99999999999},
      {"RPKM", 2000000, 50, 1.0, 10.0},
      {"RPKM", 1234567, 50, 1.0, 16.200011826008634},
      {"RPKM", 1234567, 7, 1.0, 115.71437018577596},
      {"RPKM", 123456789, 50, -1.5, -0.24300000221129997},
      {"RPKM", 3, 7, 1.0, 47619047.61904762},
      // The total is rounded to the nearest double before any division.
      {"CPM", (std::uint64_t{1} << 63) + 1, 50, 1.0, 1.0842021724855044e-13},
      {"BPM", (std::uint64_t{1} << 63) + 1, 50, 1.0, 1.0842021724855043e-13},
      {"RPKM", (std::uint64_t{1} << 63) + 1, 50, 1.0, 2.168404344971009e-12},
  };
  for (const Row& row : rows) {
    auto scaled = scale(cli_with(row.method, row.bin_size, row.sf), chroms_of(1), {row.total});
    ASSERT_TRUE(scaled) << row.method;
    EXPECT_EQ(scaled->factor, row.expected)
        << row.method << " " << row.total << " " << row.bin_size;
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of the "None" row's -0.0 factor is
    // checked separately.
    EXPECT_EQ(std::signbit(scaled->factor), std::signbit(row.expected)) << row.method;
    // mapped reports the total the factor was computed from, whatever the method.
    EXPECT_EQ(scaled->mapped, row.total) << row.method;
    EXPECT_FALSE(scaled->read_length_estimated) << row.method;
  }
}

// Each row gives the total, the effective genome size, the extension, the user factor, the
// expected factor, and whether the read length was estimated. It is estimated only when there is
// no extension. The first row's 43.74… equals 2700000000 / (1234567 × 50). With extension 200,
// 2913022398 / (1234567 × 200) × 0.5 gives 5.8988…. A zero genome size gives 0, while a zero
// extension or a zero total gives infinity.
TEST(ComputeScaleFactor, RpgcUsesGenomeSizeAndReadLength) {
  struct Row {
    std::uint64_t total;
    std::uint64_t genome;
    std::optional<std::uint32_t> extend;
    double sf;
    double expected;
    bool warns;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {1234567, 2700000000, std::nullopt, 1.0, 43.74003193022331, true},
      {1234567, 2913022398, 200, 0.5, 5.898874662128503, false},
      {3, 1000, 1, 1.0, 333.3333333333333, false},
      {1234567, 0, 200, 2.0, 0.0, false},
      {1234567, 2700000000, 0, 1.0, inf, false},
      {0, 1000, std::nullopt, 1.0, inf, true},
  };
  for (const Row& row : rows) {
    Cli cli = cli_with("RPGC", 50, row.sf);
    cli.effective_genome_size = row.genome;
    cli.extend_reads = row.extend;
    auto scaled = scale(cli, chroms_of(1), {row.total});
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->factor, row.expected) << row.total << " " << row.genome;
    EXPECT_EQ(scaled->read_length_estimated, row.warns) << row.total << " " << row.genome;
  }
  Cli both_zero = cli_with("RPGC");
  both_zero.effective_genome_size = 0;
  both_zero.extend_reads = 100;
  // With a zero genome size and a zero total the division is 0/0, so the factor is NaN, not an
  // error.
  EXPECT_TRUE(std::isnan(scale(both_zero, chroms_of(1), {0})->factor));
}

// A zero total divides by zero without failing. With a positive user factor the result is inf,
// with 0 it is NaN (0 × inf), and with a negative factor it is -inf. The progress line prints
// these as inf, NaN and -inf.
TEST(ComputeScaleFactor, ZeroTotalsGiveNonFiniteFactorsWithoutError) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double scale_factor;
    double factor;
    const char* shown;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const char* method : {"CPM", "BPM", "RPKM"}) {
    for (const Row& row : {Row{1.0, inf, "inf"}, Row{0.0, nan, "NaN"}, Row{-2.0, -inf, "-inf"}}) {
      auto scaled = scale(cli_with(method, 50, row.scale_factor), chroms_of(2), {0, 0});
      ASSERT_TRUE(scaled) << method;
      // NaN never equals itself, so two NaNs count as a match here.
      EXPECT_TRUE(scaled->factor == row.factor ||
                  (std::isnan(scaled->factor) && std::isnan(row.factor)))
          << method << " " << row.shown;
      EXPECT_EQ(velkin::scale_factor_line(*scaled, method),
                fmt::format("[velkin] mapped=0 normalize={} scale_factor={}\n", method, row.shown));
    }
  }
}

// The line prints the method text exactly as given, even when empty, and the factor with six
// decimals. -0.0000004 rounds to -0.000000 and keeps its sign. A NaN prints as NaN whatever its
// sign bit.
TEST(ComputeScaleFactor, VerboseLineShowsTotalMethodAndSixDecimals) {
  struct Row {
    const char* method;
    double sf;
    const char* line;
  };
  const Row rows[] = {
      {"None", 1.0, "[velkin] mapped=1234567 normalize=None scale_factor=1.000000\n"},
      {"", 1.0, "[velkin] mapped=1234567 normalize= scale_factor=1.000000\n"},
      {"CPM", 1.0, "[velkin] mapped=1234567 normalize=CPM scale_factor=0.810001\n"},
      {"None", 1e20,
       "[velkin] mapped=1234567 normalize=None scale_factor=100000000000000000000.000000\n"},
      {"None", -0.0000004, "[velkin] mapped=1234567 normalize=None scale_factor=-0.000000\n"},
      {"None", std::nan(""), "[velkin] mapped=1234567 normalize=None scale_factor=NaN\n"},
      {"None", -std::nan(""), "[velkin] mapped=1234567 normalize=None scale_factor=NaN\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(line_of(cli_with(row.method, 50, row.sf), chroms_of(1), {1234567}), row.line);
  }
  Cli rpgc = cli_with("RPGC");
  rpgc.effective_genome_size = 2700000000;
  EXPECT_EQ(line_of(rpgc, chroms_of(1), {1234567}),
            "[velkin] mapped=1234567 normalize=RPGC scale_factor=43.740032\n");
}

// Method names are matched case-sensitively and without trimming spaces. RPGC without an effective
// genome size fails whether or not an extension is given.
TEST(ComputeScaleFactor, UnknownMethodsAndMissingGenomeSizeFail) {
  for (const char* method : {"cpm", "none", "RPKM ", " BPM", "rpgc", "Foo"}) {
    EXPECT_EQ(line_of(cli_with(method), chroms_of(1), {5}),
              fmt::format("Error: Unknown --normalizeUsing: {}\n", method));
  }
  Cli cli = cli_with("RPGC");
  EXPECT_EQ(line_of(cli, chroms_of(1), {5}), "Error: --effectiveGenomeSize required for RPGC\n");
  cli.extend_reads = 100;
  EXPECT_EQ(line_of(cli, chroms_of(1), {5}), "Error: --effectiveGenomeSize required for RPGC\n");
}

TEST(ComputeScaleFactor, IgnoredNamesMatchWholeNamesExactly) {
  // The counts are powers of ten, so each digit of the mapped total shows whether one reference
  // was counted. All five give 11111. Ignoring chrX and chrY removes 10 + 100, giving 11001. The
  // name "chrX,chrY" is one reference, not two.
  const ChromList chroms = {
      {"chr1", 1000}, {"chrX", 1000}, {"chrY", 1000}, {"chrX,chrY", 1000}, {"chrM", 1000}};
  const std::vector<std::uint64_t> counts = {1, 10, 100, 1000, 10000};
  struct Row {
    std::vector<std::string> ignore;
    const char* mapped;
  };
  // Names must match a whole reference name exactly, so differing case, a part of a name, a
  // trailing space, an empty name or an absent name ignore nothing. Listing chrM twice removes its
  // 10000 only once.
  const Row rows[] = {
      {{}, "11111"},
      {{"chrX", "chrY"}, "11001"},
      {{"chrX,chrY"}, "10111"},
      {{"chrx", "X", "chrX "}, "11111"},
      {{"", "chrNone"}, "11111"},
      {{"chrM", "chrM"}, "1111"},
  };
  for (const Row& row : rows) {
    Cli cli = cli_with("None");
    cli.ignore_for_normalization = row.ignore;
    EXPECT_EQ(std::to_string(scale(cli, chroms, counts)->mapped), row.mapped);
  }
  Cli cli = cli_with("CPM");
  cli.ignore_for_normalization = {"chrX", "chrY", "chrX,chrY", "chrM"};
  // Only chr1 is left, with 1 read, so CPM is 1e6 / 1 = 1000000.
  EXPECT_EQ(scale(cli, chroms, counts)->factor, 1000000.0);
}

// --- mapped-read counts the normalisation needs ---

TEST(ScaleFactorOf, NormalisationsRefuseAnIndexWithoutCountsOfReferencesWithReads) {
  // There are three kinds of reference: one with records and a count, one with records but no
  // count, and one with neither.
  const velkin::BaiReference counted = reference_of(true, 1'000'000);
  const velkin::BaiReference uncounted = reference_of(true, std::nullopt);
  const velkin::BaiReference empty = reference_of(false, std::nullopt);
  const ChromList chroms = chroms_of(3);
  const char* refusal =
      "Error: index {}.bai holds no mapped-read counts (needed by --normalizeUsing {}); "
      "re-index it with `samtools index`\n";
  struct Row {
    const char* what;
    std::vector<velkin::BaiReference> references;
    const char* method;
    std::vector<std::string> ignored;
    std::optional<double> factor;  // nothing: refused
  };
  const double inf = std::numeric_limits<double>::infinity();
  // A refusal needs a counting method (CPM, RPKM or BPM) and a reference that has records, has no
  // count and is not ignored. "None", the empty default, references without records and ignored
  // references need no count. In chroms_of(3) the ignored chr2 is the second reference, the
  // uncounted one.
  const Row rows[] = {
      {"no counts, CPM", {uncounted, uncounted, uncounted}, "CPM", {}, std::nullopt},
      {"one without counts, RPKM", {counted, uncounted, empty}, "RPKM", {}, std::nullopt},
      {"one without counts, BPM", {counted, empty, uncounted}, "BPM", {}, std::nullopt},
      {"no counts, no normalisation", {uncounted, uncounted, uncounted}, "None", {}, 1.0},
      {"no counts, the default", {uncounted, uncounted, uncounted}, "", {}, 1.0},
      {"a reference without reads needs none", {counted, empty, empty}, "CPM", {}, 1.0},
      {"an ignored reference needs none", {counted, uncounted, empty}, "CPM", {"chr2"}, 1.0},
      {"counts of 0 are a real total", {reference_of(true, 0), empty, empty}, "CPM", {}, inf},
  };
  for (const Row& row : rows) {
    Cli cli = cli_with(row.method);
    // The byte 0xff is not valid UTF-8. The expected report shows it as EF BF BD, the UTF-8 form
    // of the replacement character.
    cli.bam = "dir/r\xff.bam";
    cli.ignore_for_normalization = row.ignored;
    auto factor = scale_of(cli, chroms, row.references);
    if (row.factor) {
      ASSERT_TRUE(factor) << row.what << ": " << factor.error().report();
      EXPECT_EQ(factor->factor, *row.factor) << row.what;
    } else {
      ASSERT_FALSE(factor) << row.what;
      EXPECT_EQ(factor.error().report(),
                fmt::format(fmt::runtime(refusal), "dir/r\xEF\xBF\xBD.bam", row.method))
          << row.what;
    }
  }
  // The method is checked first.
  EXPECT_EQ(scale_of(cli_with("cpm"), chroms, {uncounted, empty, empty}).error().message(),
            "Unknown --normalizeUsing: cpm");
}

}  // namespace

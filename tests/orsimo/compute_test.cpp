/*
 * Tests chromosome name aliasing, the threshold and scale step applied to a finished row, and the
 * sampling of rows from bigWig score files. The ScoreFiles fixture writes its bigWig files once
 * per suite with an external Python script into a temporary directory shared through a static
 * pointer, and removes that directory afterwards. Each row test goes through row_of, which calls
 * compute_row with a fresh workspace and an output buffer pre-filled with -1. The result is then
 * compared bit by bit against bin means built from the known base values. The last tests run
 * compute_rows on a thread pool to check that the thread count changes neither the values nor the
 * single error reported.
 */
#include "orsimo/src/rows/compute.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../common/orsimo_params.hpp"
#include "orsimo/src/rows/finish_row.hpp"

namespace orsimo {
namespace {

namespace fs = std::filesystem;
using test_support::point_params;
using test_support::scaled_params;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Small score files written with pyBigWig: every base of chr1 (and of 1) holds a value derived from
// its position, except a gap without data at 500..600, so that each bin's mean names its bases.
constexpr const char* kWriterScript = R"PY(
import math, sys, pyBigWig

def write(path, chroms, entries):
    bw = pyBigWig.open(path, "w")
    bw.addHeader(chroms, maxZooms=0)
    for chrom, start, values in entries:
        bw.addEntries(chrom, start, values=values, span=1, step=1)
    bw.close()

d = sys.argv[1]
positions = lambda a, b, f: [float(f(p)) for p in range(a, b)]
write(d + "/ucsc.bw", [("chr1", 1000), ("chrM", 100)],
      [("chr1", 0, positions(0, 500, lambda p: p)),
       ("chr1", 600, positions(600, 1000, lambda p: p)),
       ("chrM", 0, positions(0, 100, lambda p: 5000 + p))])
write(d + "/ensembl.bw", [("1", 1000), ("MT", 100)],
      [("1", 0, positions(0, 1000, lambda p: 2 * p)),
       ("MT", 0, positions(0, 100, lambda p: 7000 + p))])
write(d + "/stored_nan.bw", [("chr1", 100)], [("chr1", 0, [1.0, math.nan, 3.0, 4.0])])
write(d + "/both.bw", [("1", 1000), ("chr1", 1000)],
      [("1", 0, positions(0, 1000, lambda p: 2)),
       ("chr1", 0, positions(0, 1000, lambda p: 1))])
)PY";

// What compute_row made of one region.
struct Row {
  // Empty when the thresholds removed the row; otherwise it holds every column of every sample.
  std::optional<std::vector<float>> values;
  bool no_data = false;
};

// Static setup and teardown run once for the whole suite, so every test reads the same files
// through dir_.
class ScoreFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps separate test processes from sharing or deleting each
    // other's files.
    dir_ = new fs::path(fs::temp_directory_path() /
                        ("orsimo_compute_test_" + std::to_string(::getpid())));
    fs::create_directories(*dir_);
    const fs::path script = *dir_ / "write.py";
    std::ofstream(script) << kWriterScript;
    const std::string command =
        "/usr/bin/python3 '" + script.string() + "' '" + dir_->string() + "'";
    // Needs /usr/bin/python3 with pyBigWig; a failing script stops the setup before text.bw is
    // written.
    ASSERT_EQ(std::system(command.c_str()), 0) << "writing the test bigWig files failed";
    // A plain text file under a .bw name, used to make opening a score file fail.
    std::ofstream(*dir_ / "text.bw") << "not a bigWig file\n";
  }

  static void TearDownTestSuite() {
    // The error_code overload reports failure through ignored instead of throwing, so a missing
    // directory does not fail teardown.
    std::error_code ignored;
    fs::remove_all(*dir_, ignored);
    delete dir_;
    dir_ = nullptr;
  }

  static std::string path(const char* name) { return (*dir_ / name).string(); }

  // Pairs a file path with the chromosome lengths the caller expects in it, which score_file does
  // not check against the file.
  static ScoreFile score_file(const char* name, orsimo::ChromLengths chroms) {
    return {path(name), std::move(chroms)};
  }

  // These tables repeat the chromosome names and lengths given to the writer script.
  static ScoreFile ucsc() { return score_file("ucsc.bw", {{"chr1", 1000}, {"chrM", 100}}); }
  static ScoreFile ensembl() { return score_file("ensembl.bw", {{"1", 1000}, {"MT", 100}}); }
  static ScoreFile both() { return score_file("both.bw", {{"1", 1000}, {"chr1", 1000}}); }

  // The row of one region with a fresh workspace: its values unless a threshold removed it.
  static Row row_of(const Region& region, const Params& params,
                    const std::vector<ScoreFile>& files) {
    // A new workspace per call means no state carries from one row to the next.
    RowWorkspace workspace;
    // The -1 fill makes any column compute_row leaves unwritten fail the bitwise comparison.
    std::vector<float> values(files.size() * params.columns_per_sample, -1.0f);
    const auto result = compute_row(region, params, files, values, workspace);
    // The streamed report is evaluated only when the expectation fails, so error() is never called
    // on a value.
    EXPECT_TRUE(result.has_value()) << result.error().report();
    if (!result) return {};
    // A removed row is reported as nullopt whatever compute_row wrote into values.
    return {result->removed ? std::nullopt : std::optional(std::move(values)), result->no_data};
  }

  static fs::path* dir_;
};

fs::path* ScoreFiles::dir_ = nullptr;

Region region_of(std::string chrom, std::int64_t start, std::int64_t end, char strand = '+') {
  Region region;
  region.chrom = std::move(chrom);
  region.blocks = {{start, end}};
  region.strand = strand;
  return region;
}

// Means of consecutive 10-base bins of the base values start, start + 1, ...
std::vector<float> bin_means(float start, int bins) {
  std::vector<float> values;
  // The mean of s + 10i to s + 10i + 9 is s + 10i + 4.5. For example, bin_means(800, 2) gives
  // 804.5 and 814.5.
  for (int i = 0; i < bins; ++i) values.push_back(start + 4.5f + 10.0f * static_cast<float>(i));
  return values;
}

std::vector<float> concat(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<float> nans(std::size_t n) {
  return std::vector<float>(n, kNaN);
}

// Bitwise comparison: NaN equals NaN and the sign of zero counts.
void expect_values(const std::optional<std::vector<float>>& actual,
                   const std::vector<float>& expected) {
  // These ASSERTs return only from this helper, so the calling test goes on after a size mismatch.
  ASSERT_TRUE(actual.has_value());
  ASSERT_EQ(actual->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>((*actual)[i]), std::bit_cast<std::uint32_t>(expected[i]))
        << "column " << i << ": " << (*actual)[i] << " vs " << expected[i];
  }
}

TEST(ChromAlias, TableOfNames) {
  // From these cases: one leading "chr" is stripped ("chrchr1" to "chr1"), and chrM and chrMT map
  // to MT. MT and M map to chrM, and any other name gets "chr" prepended. The match is
  // case-sensitive, so "Chr1" becomes "chrChr1".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"chrM", "MT"},      {"chrMT", "MT"},     {"chr1", "1"},  {"chr", ""},
      {"chrchr1", "chr1"}, {"1", "chr1"},       {"MT", "chrM"}, {"M", "chrM"},
      {"", "chr"},         {"Chr1", "chrChr1"}, {"ch", "chrch"}};
  for (const auto& [name, alias] : cases) EXPECT_EQ(chrom_alias(name), alias) << name;
}

TEST(ResolveChrom, TriesTheNameItsAlternativeAndTheAlternativeOfThat) {
  using Table = orsimo::ChromLengths;
  struct Case {
    Table table;
    std::string name;
    std::optional<std::string> found;
  };
  // The exact name wins when present ("chr1" in a table with both). Otherwise the alias is tried,
  // then the alias of the alias. For example, "chrMT" in {chrM} fails on MT, then finds chrM as
  // MT's alias. "chrM" against {M} fails because M itself is never tried.
  const std::vector<Case> cases = {
      {{{"1", 10}}, "chr1", "1"},
      {{{"chr1", 10}}, "1", "chr1"},
      {{{"MT", 10}}, "chrM", "MT"},
      {{{"chrM", 10}}, "MT", "chrM"},
      {{{"MT", 10}, {"chrM", 10}}, "chrMT", "MT"},
      {{{"chrM", 10}}, "chrMT", "chrM"},
      {{{"chrM", 10}, {"MT", 10}}, "M", "chrM"},
      {{{"MT", 10}}, "M", "MT"},
      {{{"M", 10}}, "chrM", std::nullopt},
      {{{"", 10}}, "chr", ""},
      {{{"1", 10}}, "chrchr1", "1"},
      {{{"1", 10}, {"chr1", 20}}, "chr1", "chr1"},
      {{}, "chr1", std::nullopt},
      {{{"chr2", 10}}, "chr1", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto match = resolve_chrom(c.table, c.name);
    ASSERT_EQ(match.has_value(), c.found.has_value()) << c.name;
    if (match) {
      EXPECT_EQ(match->name, *c.found) << c.name;
      EXPECT_EQ(match->length, c.table.at(*c.found));
    }
  }
}

TEST(FindChromLength, OnlyTheNameAndItsAlternative) {
  // Unlike resolve_chrom, there is no second alias step: "chrMT" goes to MT, which is absent, and
  // stops there instead of reaching chrM.
  const orsimo::ChromLengths table = {{"chrM", 16}};
  EXPECT_FALSE(find_chrom_length(table, "chrMT").has_value());
  ASSERT_TRUE(find_chrom_length(table, "MT").has_value());
  EXPECT_EQ(find_chrom_length(table, "MT")->length, 16u);
}

TEST(FinishRow, ThresholdsAndScale) {
  struct Case {
    const char* what;
    std::vector<float> row;
    std::optional<double> min, max;
    double scale;
    bool missing_as_zero;
    std::optional<std::vector<float>> expected;
  };
  const float tenth = 0.1f;
  // From these cases: a row is removed when a value is at or below min or at or above max, and NaN
  // values and NaN thresholds remove nothing. Missing values become zero before the thresholds are
  // checked. Thresholds see the unscaled values, and the scale is a 32-bit product. An all-NaN row
  // passes finite thresholds but is removed by a +inf min.
  const std::vector<Case> cases = {
      {"min equal removes", {5, 6}, 5.0, {}, 1.0, false, std::nullopt},
      {"min above keeps", {5.000001f, 6}, 5.0, {}, 1.0, false, std::vector<float>{5.000001f, 6}},
      {"max at the float of 0.1 removes", {tenth, 0}, {}, 0.1, 1.0, false, std::nullopt},
      {"all NaN kept by both", {kNaN, kNaN}, 1.0, 2.0, 1.0, false, nans(2)},
      {"all NaN removed by +inf min",
       {kNaN},
       std::numeric_limits<double>::infinity(),
       {},
       1.0,
       false,
       std::nullopt},
      {"zero for missing, then min 0", {kNaN, 3}, 0.0, {}, 1.0, true, std::nullopt},
      {"zero for missing", {kNaN, 3}, {}, {}, 1.0, true, std::vector<float>{0, 3}},
      {"thresholds before scale", {6, 1}, {}, 10.0, 2.0, false, std::vector<float>{12, 2}},
      {"removed row not scaled", {11, 1}, {}, 10.0, 2.0, false, std::nullopt},
      {"NaN thresholds remove nothing",
       {1, 2},
       std::nan(""),
       std::nan(""),
       1.0,
       false,
       std::vector<float>{1, 2}},
      {"NaN scale", {1, kNaN}, {}, {}, std::nan(""), false, nans(2)},
      {"scale in 32 bits", {3}, {}, {}, 0.1, false, std::vector<float>{3.0f * 0.1f}},
      {"empty row", {}, {}, {}, 2.0, false, std::vector<float>{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Params params;
    params.min_threshold = c.min;
    params.max_threshold = c.max;
    params.scale = c.scale;
    params.missing_data_as_zero = c.missing_as_zero;
    std::vector<float> row = c.row;
    // Returns whether the row was kept; the row is changed in place only for the expected output
    // that is compared.
    const bool kept = finish_row(row, params);
    ASSERT_EQ(kept, c.expected.has_value());
    if (kept) expect_values(row, *c.expected);
  }
}

TEST_F(ScoreFiles, FlankAndBodyCutAtTheChromosomeEnd) {
  // Upstream [800, 900); downstream [900, 1100) cut to [900, 1000) with 10 bins; 10 NaN at the end.
  const Row row = row_of(region_of("chr1", 900, 950), point_params(100, 200, 10), {ucsc()});
  EXPECT_FALSE(row.no_data);
  // The region 900..950 takes its reference point at the start on the plus strand, giving 30
  // columns in all.
  expect_values(row.values, concat({bin_means(800, 10), bin_means(900, 10), nans(10)}));
}

TEST_F(ScoreFiles, MinusStrandIsReversedAfterPadding) {
  // Block part [750, 950) (extended before the start), flank [950, 1000) after the cut: 25 bins.
  const Row row = row_of(region_of("chr1", 900, 950, '-'), point_params(100, 200, 10), {ucsc()});
  // On the minus strand the reference point is the end, 950. Upstream runs [950, 1050), cut at
  // 1000 to 5 bins and 5 NaN, and downstream is [750, 950) in 20 bins.
  std::vector<float> genomic = concat({bin_means(750, 20), bin_means(950, 5), nans(5)});
  // NaN padding is placed in genomic order first, so after the reversal the cut upstream bins open
  // the row.
  std::reverse(genomic.begin(), genomic.end());
  expect_values(row.values, genomic);
}

TEST_F(ScoreFiles, BasesBeforePositionZeroAreMissing) {
  const Row row = row_of(region_of("chr1", 50, 100), point_params(100, 50, 10), {ucsc()});
  // Upstream [-50, 50) gives 5 missing bins and 5 bins from 0; downstream is [50, 100).
  expect_values(row.values, concat({nans(5), bin_means(0, 5), bin_means(50, 5)}));
  // An interval wholly before 0 makes no query and reads as missing.
  const Row before = row_of(region_of("chr1", 0, 10), point_params(100, 10, 10), {ucsc()});
  // Upstream [-100, 0) is all missing, and downstream [0, 10) has mean 4.5.
  expect_values(before.values, concat({nans(10), bin_means(0, 1)}));
}

TEST_F(ScoreFiles, GapsAreMissingOrZero) {
  Params params = point_params(0, 140, 10);
  const Region region = region_of("chr1", 495, 635);
  // The bin [495, 505) has data only at 495..499, so its mean 497 is over the present bases. The 9
  // bins [505, 595) fall in the gap, and [595, 605) has data only from 600, giving 602.
  expect_values(row_of(region, params, {ucsc()}).values,
                concat({{497.0f}, nans(9), {602.0f, 609.5f, 619.5f, 629.5f}}));
  params.missing_data_as_zero = true;
  expect_values(row_of(region, params, {ucsc()}).values,
                concat({{248.5f}, std::vector<float>(9, 0.0f), {301.0f, 609.5f, 619.5f, 629.5f}}));
}

TEST_F(ScoreFiles, ChromosomeAliases) {
  const Params params = point_params(0, 10, 10);
  struct Case {
    const char* chrom;
    ScoreFile file;
    float expected;
  };
  const std::vector<Case> cases = {
      {"chr1", ensembl(), 29.0f}, {"1", ucsc(), 14.5f},          {"chrM", ensembl(), 7014.5f},
      {"MT", ucsc(), 5014.5f},    {"chrMT", ensembl(), 7014.5f}, {"M", ucsc(), 5014.5f},
      {"chr1", both(), 1.0f},     {"1", both(), 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chrom + (" on " + c.file.path));
    expect_values(row_of(region_of(c.chrom, 10, 20), params, {c.file}).values, {c.expected});
  }
}

TEST_F(ScoreFiles, NaNStoredInTheFileIsMissing) {
  Params params = point_params(0, 10, 10);
  params.average_type = AverageType::Sum;
  const std::vector<ScoreFile> files = {score_file("stored_nan.bw", {{"chr1", 100}})};
  // The file holds 1, NaN, 3, 4 at bases 0..3. Sum skips the NaN and the unwritten bases, giving
  // 8.
  expect_values(row_of(region_of("chr1", 0, 10), params, files).values, {8.0f});
}

TEST_F(ScoreFiles, ZoneWithoutBinsStillTakesItsBases) {
  // A 5-base zone without columns, then 100 bases in 10 bins: those read positions 5 to 104.
  auto reader = platform::bigwig::Reader::open(path("ucsc.bw"));
  ASSERT_TRUE(reader.has_value());
  const std::vector<Zone> zones = {{{{200, 205}}, 0}, {{{205, 305}}, 10}};
  const Params params = point_params(0, 120, 10);  // 12 columns
  SampleBuffers buffers;
  std::vector<float> out;
  // With the chromosome present, out holds one value per zone bin, 10 here, not the 12 columns of
  // params.
  sample_segment(*reader, ucsc(), "chr1", zones, params, buffers, out);
  expect_values(out, bin_means(205, 10));
  // The caller's zones are not clipped; a chromosome the file lacks gives a NaN value per column.
  sample_segment(*reader, ucsc(), "chrX", zones, params, buffers, out);
  expect_values(out, nans(12));
  EXPECT_EQ(zones[1].bins, 10u);
}

// The two bins have means 104.5 and 114.5.
TEST_F(ScoreFiles, ThresholdsSeeTheValuesBeforeTheScale) {
  Params params = point_params(0, 20, 10);
  params.scale = 2.0;
  params.max_threshold = 114.5;
  const Region region = region_of("chr1", 100, 120);
  // A max of 114.5 equals the second bin's unscaled mean, so the row is removed.
  EXPECT_FALSE(row_of(region, params, {ucsc()}).values.has_value());
  params.max_threshold = 115.0;
  params.min_threshold = 104.4;
  // The thresholds are met by the unscaled 104.5 and 114.5; the scaled 229 lies above the max of
  // 115 and is still kept.
  expect_values(row_of(region, params, {ucsc()}).values, {209.0f, 229.0f});
}

TEST_F(ScoreFiles, UnknownChromosomeHasNoData) {
  Params params = point_params(100, 200, 10);
  Row row = row_of(region_of("chr2", 100, 200), params, {ucsc(), ensembl()});
  EXPECT_TRUE(row.no_data);
  // Two files of 30 columns each give 60 NaN.
  expect_values(row.values, nans(60));
  params.missing_data_as_zero = true;
  row = row_of(region_of("chr2", 100, 200), params, {ucsc(), ensembl()});
  // no_data stays set even when the missing values are written as zeros.
  EXPECT_TRUE(row.no_data);
  expect_values(row.values, std::vector<float>(60, 0.0f));
}

TEST_F(ScoreFiles, SamplesKeepTheirOrderOnTheMinusStrand) {
  const Row row =
      row_of(region_of("chr1", 100, 120, '-'), point_params(0, 20, 10), {ucsc(), ensembl()});
  // Each sample's columns are reversed on their own while the files keep their order: ucsc gives
  // 114.5, 104.5, and ensembl doubles those.
  expect_values(row.values, {114.5f, 104.5f, 229.0f, 209.0f});
}

TEST_F(ScoreFiles, ScoreFileThatTheThreadCannotOpenFailsTheRow) {
  // The main thread opened both files before; this thread finds the second unreadable.
  const std::vector<ScoreFile> files = {ucsc(), score_file("text.bw", {{"chr1", 1000}})};
  RowWorkspace workspace;
  // Two files times 2 columns.
  std::vector<float> values(4);
  ::testing::internal::CaptureStderr();
  const auto row =
      compute_row(region_of("chr1", 100, 120), point_params(0, 20, 10), files, values, workspace);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error when opening: \"" + files[1].path + "\"\n");
  ASSERT_FALSE(row.has_value());
  EXPECT_EQ(row.error().report(), "Error: Opening " + files[1].path + "\n\nCaused by:\n" +
                                      "    0: opening bigwig " + files[1].path + "\n" +
                                      "    1: NotABigWig\n");
  // A file that is gone gives the system's error.
  const std::vector<ScoreFile> one = {score_file("gone.bw", {{"chr1", 1000}})};
  const std::vector<std::string> gone = {one[0].path};
  // A separate workspace, so the second call starts without any state left from the first.
  RowWorkspace other;
  const auto missing = compute_row(region_of("chr1", 100, 120), point_params(0, 20, 10), one,
                                   std::span(values).first(2), other);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().report(), "Error: Opening " + gone[0] + "\n\nCaused by:\n" +
                                          "    0: opening bigwig " + gone[0] + "\n" +
                                          "    1: No such file or directory (os error 2)\n");
}

TEST_F(ScoreFiles, ScaledBodyShorterThanOneBinHasNoData) {
  Params params = scaled_params(10, 10, 100, 0, 0, 10);
  // The 9-base body is shorter than one 10-base bin, so the row counts as no data and all 12
  // columns are NaN.
  Row row = row_of(region_of("chr1", 100, 109), params, {ucsc()});
  EXPECT_TRUE(row.no_data);
  expect_values(row.values, nans(12));
  params.missing_data_as_zero = true;
  row = row_of(region_of("chr1", 100, 109), params, {ucsc()});
  expect_values(row.values, std::vector<float>(12, 0.0f));
  // Zeros standing for missing data still meet the thresholds: with min 0 the all-zero row is
  // removed.
  params.min_threshold = 0.0;
  EXPECT_FALSE(row_of(region_of("chr1", 100, 109), params, {ucsc()}).values.has_value());
}

TEST_F(ScoreFiles, ScaledBodyIsReadAlongItsBases) {
  Params params = scaled_params(10, 10, 20, 0, 0, 10);
  params.average_type = AverageType::Min;
  // Body [100, 140) in 2 bins of 20 bases.
  expect_values(row_of(region_of("chr1", 100, 140), params, {ucsc()}).values,
                {90.0f, 100.0f, 120.0f, 140.0f});
}

TEST_F(ScoreFiles, NoColumns) {
  // Flanks of 5 and 4 bases give no 10-base bin, so there are no columns and the empty row counts
  // as no data.
  const Row row = row_of(region_of("chr1", 100, 120), point_params(5, 4, 10), {ucsc()});
  EXPECT_TRUE(row.no_data);
  expect_values(row.values, {});
}

TEST_F(ScoreFiles, SameRowsWithOneAndEightThreads) {
  // The fixed seed makes the 500 regions the same in every run. Their chromosomes include chr2,
  // which no file holds, and their strands include '.'.
  std::mt19937 random(12345);
  std::vector<Region> regions;
  const char* chroms[] = {"chr1", "1", "chrM", "chr2"};
  for (int i = 0; i < 500; ++i) {
    const std::int64_t start = static_cast<std::int64_t>(random() % 1100);
    const std::int64_t end = start + 1 + static_cast<std::int64_t>(random() % 300);
    regions.push_back(region_of(chroms[random() % 4], start, end, "+-."[random() % 3]));
  }
  const std::vector<ScoreFile> files = {ucsc(), ensembl(), both()};
  Params params = point_params(150, 250, 10, RefPoint::Center);
  params.average_type = AverageType::Std;

  const std::size_t width = files.size() * params.columns_per_sample;
  struct Rows {
    std::vector<RowResult> results;
    std::vector<float> values;
  };
  auto rows_with = [&](std::size_t threads) {
    auto pool = platform::ThreadPool::create(threads);
    EXPECT_TRUE(pool.has_value());
    // Pre-filled with -1 so that a row one run writes and the other skips shows up in the
    // comparison.
    Rows rows{{}, std::vector<float>(regions.size() * width, -1.0f)};
    auto results = compute_rows(*pool, regions, params, files, rows.values);
    EXPECT_TRUE(results.has_value());
    if (results) rows.results = std::move(*results);
    return rows;
  };
  const Rows one = rows_with(1);
  const Rows eight = rows_with(8);
  ASSERT_EQ(one.results.size(), regions.size());
  ASSERT_EQ(eight.results.size(), regions.size());
  expect_values(eight.values, one.values);
  std::size_t with_data = 0;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    EXPECT_EQ(one.results[i].no_data, eight.results[i].no_data);
    // No thresholds are set, so no row may be removed.
    EXPECT_FALSE(one.results[i].removed || eight.results[i].removed);
    if (!one.results[i].no_data) ++with_data;
  }
  // Requiring over 100 rows with data keeps the comparison from resting on mostly empty rows.
  EXPECT_GT(with_data, 100u);
}

TEST_F(ScoreFiles, RowsStopAtTheFirstFailure) {
  // Every pool thread fails to open the second file on its first row; the run gets one error.
  std::vector<Region> regions;
  for (int i = 0; i < 200; ++i) regions.push_back(region_of("chr1", 10 * i, 10 * i + 20));
  const std::vector<ScoreFile> files = {ucsc(), score_file("gone.bw", {{"chr1", 1000}})};
  const std::vector<std::string> paths = {files[0].path, files[1].path};
  const Params params = point_params(0, 20, 10);
  // Both thread counts must give the same single error report about the missing second file.
  for (const std::size_t threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    auto pool = platform::ThreadPool::create(threads);
    ASSERT_TRUE(pool.has_value());
    // Two files times the columns of one sample, for every region.
    std::vector<float> values(regions.size() * 2 * params.columns_per_sample);
    const auto rows = compute_rows(*pool, regions, params, files, values);
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error().report(), "Error: Opening " + paths[1] + "\n\nCaused by:\n" +
                                         "    0: opening bigwig " + paths[1] + "\n" +
                                         "    1: No such file or directory (os error 2)\n");
  }
}

}  // namespace
}  // namespace orsimo

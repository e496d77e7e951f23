/*
 * Tests the three output writers: the gzip-compressed matrix with a JSON header line, the
 * plain-text matrix with four-decimal values, and the BED-like sorted regions file. Each file is
 * written through OutputFile into a scratch directory, read back, and its bytes compared with
 * literal expectations. The tests cover header fields kept as typed, null for non-finite numbers,
 * escaping, row means and rows without columns. They also check long lines, byte-identical output
 * at every thread count, and error reports for a missing directory and a full device. The
 * file-replacement tests show that an uncommitted file leaves the earlier content and no temporary
 * behind, and that fresh files get their mode from the umask.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "../common/orsimo_params.hpp"
#include "../common/temp_dir.hpp"
#include "orsimo/src/outputs/matrix.hpp"
#include "orsimo/src/outputs/matrix_values.hpp"
#include "orsimo/src/outputs/output_file.hpp"
#include "orsimo/src/outputs/sorted_regions.hpp"
#include "output_test_support.hpp"

namespace {

using orsimo::test::gunzip;
using orsimo::test::kGzipHeader;
using orsimo::test::make_matrix;
using orsimo::test::make_region;
using orsimo::test::matrix_of_groups;
using orsimo::test::read_bytes;
using orsimo::test::ScratchDir;
using orsimo::test::write_matrix_at;
using orsimo::test::write_matrix_values_at;
using orsimo::test::write_sorted_regions_at;
using test_support::point_params;
using test_support::scaled_params;

const float kNan = std::nanf("");
const float kInf = std::numeric_limits<float>::infinity();

// Two columns per sample.
orsimo::Params small_params() {
  // The header of WholeFileOfASmallMatrix shows these three numbers as upstream 10, downstream 10
  // and bin size 10: (10 + 10) / 10 gives the two columns.
  return point_params(10, 10, 10);
}

std::string matrix_text(const orsimo::ScoreMatrix& matrix, const std::vector<std::string>& labels,
                        const orsimo::Params& params) {
  // The directory and the file are removed when this helper returns; the compressed bytes have
  // been read into memory by then.
  ScratchDir dir;
  const auto path = dir.file("matrix.gz");
  auto written = write_matrix_at(path, matrix, labels, params);
  // The streamed message is evaluated only when the check fails, so error() is called only on a
  // result that holds an error.
  EXPECT_TRUE(written.has_value()) << written.error().message();
  const std::string compressed = read_bytes(path);
  // The compressed stream must begin with the fixed ten bytes of kGzipHeader before it is
  // decompressed for comparison.
  EXPECT_EQ(compressed.substr(0, 10), kGzipHeader);
  return gunzip(compressed);
}

std::string header_of(const std::string& text) {
  // With no newline, find returns npos and substr yields the whole text.
  return text.substr(0, text.find('\n'));
}

// Three rows of 2 x 2 columns in two groups: blocks, strands, NaN, infinities and number forms.
orsimo::ScoreMatrix small_matrix() {
  // Four columns per row; the first two rows are in group 0 and the third in group 1. The third
  // name is UTF-8 bytes that must pass through unchanged.
  return make_matrix(
      {
          make_region("chr1", {{1000, 1200}, {1500, 2000}}, "tx1", 0, '+'),
          make_region("chr2", {{100, 200}}, "b", 0, '-'),
          make_region("chrX", {{5, 10}}, "c\xc3\xa9", 1, '.'),
      },
      {1.5f, kNan, 3.0f, -0.0f,            //
       kNan, kNan, kNan, kNan,             //
       1.0f / 3.0f, 1e20f, 1e-7f, -kInf},  //
      4, {"genes", "extra"});
}

TEST(MatrixFile, HeaderLineOfADefaultReferencePointRun) {
  std::vector<orsimo::Region> regions;
  for (int i = 0; i < 3; ++i)
    regions.push_back(make_region("chr1", {{i * 100, i * 100 + 50}}, "g"));
  // Three rows of 400 columns, all 1.0; with the default reference point, 400 columns are two
  // samples of 200, as the header's sample_boundaries show.
  const auto matrix = make_matrix(std::move(regions), std::vector<float>(3 * 400, 1.0f), 400);
  const std::string text =
      matrix_text(matrix, {"a", "b"}, test_support::params_of(orsimo::ReferencePoint{}));
  // The key order, the number forms (scale 1.0, null thresholds) and the per-strand pairs are all
  // pinned by comparing the line byte for byte.
  EXPECT_EQ(
      header_of(text),
      R"(@{"bin avg type":"mean","bin size":[10,10],"body":[0,0],"downstream":[1500,1500],"group_boundaries":[0,3],"group_labels":["genes"],"max threshold":null,"min threshold":null,"missing data as zero":false,"nan after end":false,"proc number":1,"ref point":["TSS","TSS"],"sample_boundaries":[0,200,400],"sample_labels":["a","b"],"scale":1.0,"skip zeros":false,"sort regions":"keep","sort using":"mean","unscaled 3 prime":[0,0],"unscaled 5 prime":[0,0],"upstream":[500,500],"verbose":false})");
  std::size_t lines = 0;
  // Starts just after the header line; each data line ends in a newline, so the loop ends once at
  // passes the last one.
  std::size_t at = text.find('\n') + 1;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    // Six fields (chrom, start, end, name, row mean, strand) plus 400 values make 406 fields,
    // hence 405 tabs.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 405);
    at = end + 1;
    ++lines;
  }
  EXPECT_EQ(lines, 3u);
}

TEST(MatrixFile, HeaderOfAScaleRegionsRunWithSettingsAsTyped) {
  // Upstream 500, downstream 1500, body 1000 and bin size 10 give (500 + 1500 + 1000) / 10 = 300
  // columns per sample, so 600 columns hold two samples.
  orsimo::Params params = scaled_params(500, 1500, 1000, 0, 0, 10);
  // The sort texts are written to the header exactly as typed, mixed case included.
  params.sort_regions_text = "Descend";
  params.sort_using_text = "MAX";
  params.min_threshold = 2.5;
  params.max_threshold = 1e20;
  params.scale = 0.000001;
  params.threads = 8;
  params.skip_zeros = true;
  params.missing_data_as_zero = true;
  params.nan_after_end = true;
  params.verbose = true;
  params.average_type = orsimo::AverageType::Std;
  // With no rows, group_boundaries is [0,0] and group_labels is empty even though one label was
  // given: labels come from runs of rows.
  const auto matrix = matrix_of_groups({}, {}, 600, {"genes"});
  // The whole file is the header line and its newline. A scale-regions run writes a null reference
  // point, 1e20 is written as 1e+20 and 0.000001 as 1e-6.
  EXPECT_EQ(
      matrix_text(matrix, {"a", "b"}, params),
      R"(@{"bin avg type":"std","bin size":[10,10],"body":[1000,1000],"downstream":[1500,1500],"group_boundaries":[0,0],"group_labels":[],"max threshold":1e+20,"min threshold":2.5,"missing data as zero":true,"nan after end":true,"proc number":8,"ref point":[null,null],"sample_boundaries":[0,300,600],"sample_labels":["a","b"],"scale":1e-6,"skip zeros":true,"sort regions":"Descend","sort using":"MAX","unscaled 3 prime":[0,0],"unscaled 5 prime":[0,0],"upstream":[500,500],"verbose":true})"
      "\n");
}

TEST(MatrixFile, NotFiniteThresholdsAndScaleAreNull) {
  orsimo::Params params = small_params();
  // NaN and infinity are both written as null, for the thresholds and for the scale.
  params.min_threshold = std::nan("");
  params.max_threshold = std::numeric_limits<double>::infinity();
  params.scale = std::nan("");
  const std::string header =
      header_of(matrix_text(matrix_of_groups({}, {}, 4, {}), {"a", "b"}, params));
  EXPECT_NE(header.find(R"("max threshold":null,"min threshold":null,)"), std::string::npos);
  EXPECT_NE(header.find(R"("scale":null,)"), std::string::npos);

  params.scale = 0.5;
  // Negative zero is finite and keeps its sign in the header as -0.0.
  params.max_threshold = -0.0;
  const std::string other =
      header_of(matrix_text(matrix_of_groups({}, {}, 4, {}), {"a", "b"}, params));
  EXPECT_NE(other.find(R"("max threshold":-0.0,)"), std::string::npos);
  EXPECT_NE(other.find(R"("scale":0.5,)"), std::string::npos);
}

TEST(MatrixFile, LabelsAreEscapedInTheHeader) {
  // A group label and sample labels holding quotes and a tab must appear in the header as the JSON
  // escapes \" and \t.
  auto matrix = matrix_of_groups({0}, {1, 2, 3, 4}, 4, {"my \"genes\"\tx"});
  const std::string header = header_of(matrix_text(matrix, {"s\"1", "s\t2"}, small_params()));
  EXPECT_NE(header.find(R"("group_labels":["my \"genes\"\tx"])"), std::string::npos);
  EXPECT_NE(header.find(R"("sample_labels":["s\"1","s\t2"])"), std::string::npos);
}

// Row one's two blocks are written as comma-joined starts and ends. The fifth field is the row
// mean over non-NaN values: (1.5 + 3 - 0) / 3 = 1.5. The all-NaN row has mean nan, and the third
// row's -inf makes its mean -inf.
TEST(MatrixFile, WholeFileOfASmallMatrix) {
  EXPECT_EQ(
      matrix_text(small_matrix(), {"s1", "s2"}, small_params()),
      R"(@{"bin avg type":"mean","bin size":[10,10],"body":[0,0],"downstream":[10,10],"group_boundaries":[0,2,3],"group_labels":["genes","extra"],"max threshold":null,"min threshold":null,"missing data as zero":false,"nan after end":false,"proc number":1,"ref point":["TSS","TSS"],"sample_boundaries":[0,2,4],"sample_labels":["s1","s2"],"scale":1.0,"skip zeros":false,"sort regions":"keep","sort using":"mean","unscaled 3 prime":[0,0],"unscaled 5 prime":[0,0],"upstream":[10,10],"verbose":false})"
      "\n"
      "chr1\t1000,1500\t1200,2000\ttx1\t1.5\t+\t1.5\tnan\t3\t-0\n"
      "chr2\t100\t200\tb\tnan\t-\tnan\tnan\tnan\tnan\n"
      "chrX\t5\t10\tc\xc3\xa9\t-inf\t.\t0.33333334\t100000000000000000000\t0.0000001\t-inf\n");
}

TEST(MatrixFile, RowMeansAreRoundedTo32BitsAndNanForBothInfinities) {
  // 0.1f and 0.2f average to 0.15 once the mean is rounded to float. inf and -inf give nan, while
  // inf with 1 stays inf.
  auto matrix = matrix_of_groups({0, 0, 0}, {0.1f, 0.2f, kInf, -kInf, kInf, 1.0f}, 2, {"g"});
  const std::string text = matrix_text(matrix, {"s"}, small_params());
  EXPECT_EQ(text.substr(text.find('\n') + 1),
            "chr1\t0\t5\tr0\t0.15\t.\t0.1\t0.2\n"
            "chr1\t10\t15\tr1\tnan\t.\tinf\t-inf\n"
            "chr1\t20\t25\tr2\tinf\t.\tinf\t1\n");
}

TEST(MatrixFile, RowsWithoutColumnsEndAfterTheStrand) {
  auto matrix = matrix_of_groups({0}, {}, 0, {"g"});
  // point_params(0, 0, 10) gives zero columns: the line ends after the strand, and with no values
  // the mean is nan.
  const std::string text = matrix_text(matrix, {"s"}, point_params(0, 0, 10));
  EXPECT_EQ(text.substr(text.find('\n') + 1), "chr1\t0\t5\tr0\tnan\t.\n");
}

TEST(MatrixFile, LongLinesAndNamesPassThroughTheBufferWhole) {
  // A 20000-character name and 5000 values make one line far longer than a small buffer. The mean
  // of i + 0.5 for i from 0 to 4999 is 4999 / 2 + 0.5 = 2500.
  const std::string name(20000, 'n');
  std::vector<float> values(5000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) + 0.5f;
  auto matrix = make_matrix({make_region("chr1", {{0, 10}}, name, 0, '+')}, values, 5000);
  const std::string text = matrix_text(matrix, {"s"}, small_params());
  std::string expected = "chr1\t0\t10\t" + name + "\t2500\t+";
  for (std::size_t i = 0; i < values.size(); ++i) expected += "\t" + std::to_string(i) + ".5";
  expected += "\n";
  EXPECT_EQ(text.substr(text.find('\n') + 1), expected);
}

// Enough rows for many chunks of rows and many compressed blocks, with runs of equal values,
// NaN and every number form.
orsimo::ScoreMatrix large_matrix() {
  // 3000 rows of 300 columns. The first 1000 rows are group 0 and the rest group 1, while the
  // chromosome and the strand cycle with the row number.
  const std::size_t rows = 3000;
  const std::size_t cols = 300;
  std::vector<orsimo::Region> regions;
  std::vector<float> values;
  std::uint32_t state = 7;
  for (std::size_t r = 0; r < rows; ++r) {
    regions.push_back(make_region("chr" + std::to_string(r % 3),
                                  {{static_cast<int64_t>(r), static_cast<int64_t>(r + 100)}},
                                  "g" + std::to_string(r), r < 1000 ? 0 : 1, "+-."[r % 3]));
    for (std::size_t c = 0; c < cols; ++c) {
      state = state * 1664525u + 1013904223u;
      // The top eight bits choose the kind of value. Below 20 gives NaN. From 20 to 119 gives c /
      // 5 % 7 * 0.0372, so runs of five equal values repeat. The rest spread from -40 to about
      // 127.8.
      const std::uint32_t pick = state >> 24;
      values.push_back(pick < 20    ? kNan
                       : pick < 120 ? static_cast<float>(c / 5 % 7) * 0.0372f
                                    : static_cast<float>(state >> 8) * 1e-5f - 40.0f);
    }
  }
  return make_matrix(std::move(regions), std::move(values), cols, {"a", "b"});
}

TEST(MatrixFile, TheTextIsTheSameAtAnyThreadCount) {
  const auto matrix = large_matrix();
  orsimo::Params params = point_params(1490, 10, 10);  // 150 columns per sample
  const std::string one = matrix_text(matrix, {"s1", "s2"}, params);
  // The uncompressed text must exceed 2 MiB, so the run spans a great deal of output.
  EXPECT_GT(one.size(), 8u * 256 * 1024);
  for (const std::size_t threads : {2, 8}) {
    params.threads = threads;
    std::string many = matrix_text(matrix, {"s1", "s2"}, params);
    // The thread count is the only header field that differs, so it is rewritten to 1 before the
    // whole texts are compared.
    const std::string count = "\"proc number\":" + std::to_string(threads) + ",";
    ASSERT_NE(many.find(count), std::string::npos);
    many.replace(many.find(count), count.size(), "\"proc number\":1,");
    EXPECT_TRUE(many == one) << threads;  // not EXPECT_EQ: the texts are megabytes long
  }
}

TEST(PlainTextMatrix, TheFileIsTheSameAtAnyThreadCount) {
  ScratchDir dir;
  const auto matrix = large_matrix();
  orsimo::Params params = point_params(1490, 10, 10);
  std::vector<std::string> files;
  // The same file path pattern with the thread count in the name keeps the three outputs apart for
  // comparison.
  for (const std::size_t threads : {1, 3, 8}) {
    params.threads = threads;
    const auto path = dir.file("values" + std::to_string(threads) + ".tab");
    ASSERT_TRUE(write_matrix_values_at(path, matrix, {"s1", "s2"}, params).has_value());
    files.push_back(read_bytes(path));
  }
  // More than 1 MiB of plain text, so every thread count has a substantial output to agree on.
  EXPECT_GT(files[0].size(), 2u * 512 * 1024);
  EXPECT_TRUE(files[0] == files[1]);
  EXPECT_TRUE(files[0] == files[2]);
}

TEST(OutputFiles, AMissingDirectoryFailsTheCreationNamingThePath) {
  ScratchDir dir;
  // Each name lies in a subdirectory that does not exist, so creation fails before anything is
  // written.
  for (const char* name : {"missing/m.gz", "no/values.tab", "no/regions.bed"}) {
    const std::string path = dir.file(name);
    auto file = orsimo::OutputFile::create(path);
    ASSERT_FALSE(file.has_value());
    // The report has the action and path on the first line, then a blank line and the system's
    // error text under "Caused by:".
    EXPECT_EQ(file.error().report(), "Error: creating " + path +
                                         "\n\nCaused by:\n"
                                         "    No such file or directory (os error 2)\n");
  }
}

TEST(OutputFiles, AFullDeviceEndsEachWriterWithTheSystemsErrorUnderThePath) {
  // Writes to /dev/full fail with no space left; the test is skipped where that device cannot be
  // opened for writing.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
  const auto matrix = large_matrix();
  orsimo::Params params = point_params(1490, 10, 10);
  const std::string full =
      "Error: writing /dev/full\n\nCaused by:\n"
      "    No space left on device (os error 28)\n";
  // Both the single-threaded and the four-thread writing paths must report the same error under
  // the path.
  for (const std::size_t threads : {1, 4}) {
    params.threads = threads;
    const auto matrix_file = write_matrix_at("/dev/full", matrix, {"s1", "s2"}, params);
    ASSERT_FALSE(matrix_file.has_value());
    EXPECT_EQ(matrix_file.error().report(), full);
    const auto values = write_matrix_values_at("/dev/full", matrix, {"s1", "s2"}, params);
    ASSERT_FALSE(values.has_value());
    EXPECT_EQ(values.error().report(), full);
  }
  // The regions writer takes no parameters, so it is checked once outside the loop.
  const auto regions = write_sorted_regions_at("/dev/full", matrix);
  ASSERT_FALSE(regions.has_value());
  EXPECT_EQ(regions.error().report(), full);
}

TEST(OutputFiles, AFileWrittenButNotCommittedLeavesTheEarlierFileAndNoTemporary) {
  ScratchDir dir;
  const auto path = dir.file("regions.bed");
  test_support::write_file(path, "an earlier run\n");
  {
    auto file = orsimo::OutputFile::create(path);
    ASSERT_TRUE(file.has_value());
    // The whole small matrix is written, but commit is never called.
    ASSERT_TRUE(file->write([&](platform::AtomicOutput& out) {
                      return orsimo::write_sorted_regions(out, small_matrix());
                    })
                    .has_value());
    // While the file object is alive, the path still holds the earlier content: the new bytes are
    // not at the path.
    EXPECT_EQ(read_bytes(path), "an earlier run\n");
  }
  // Destroying the uncommitted file keeps the earlier content at the path, and the directory holds
  // only that file, so nothing temporary is left.
  EXPECT_EQ(read_bytes(path), "an earlier run\n");
  EXPECT_EQ(test_support::names_in(dir.path), std::vector<std::string>{"regions.bed"});
}

TEST(OutputFiles, AreCreatedWithPermissionsOfTheUmaskAndEmptiedWhenPresent) {
  ScratchDir dir;
  const auto path = dir.file("values.tab");
  {
    // An earlier file of 100000 bytes with mode 0600 is replaced; the expected bytes show that no
    // trailing content of it survives.
    std::ofstream old(path);
    old << std::string(100000, 'x');
  }
  chmod(path.c_str(), 0600);
  auto matrix = matrix_of_groups({0}, {1, 2, 3, 4}, 4, {"g"});
  ASSERT_TRUE(write_matrix_values_at(path, matrix, {"a", "b"}, small_params()).has_value());
  // One row of four values under labels a and b, with two columns per sample, so each label is
  // repeated once per column.
  EXPECT_EQ(read_bytes(path), "#a\ta\tb\tb\n1.0000\t2.0000\t3.0000\t4.0000\n");

  // With umask 027 the expected mode 0640 is 0666 with the bits of 027 cleared.
  const mode_t old_mask = umask(027);
  const auto fresh = dir.file("regions.bed");
  ASSERT_TRUE(write_sorted_regions_at(fresh, matrix).has_value());
  // The earlier mask is restored before the mode is checked, so later tests run under their usual
  // mask.
  umask(old_mask);
  struct stat info {};
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(PlainTextMatrix, WholeFileWithFourDecimalValues) {
  ScratchDir dir;
  const auto path = dir.file("values.tab");
  // Two rows of four columns: NaN prints "nan", the tie 0.03125 goes to even 0.0312 and 0.09375
  // goes up to 0.0938. -0.0 and 0.00001 both print as zero, the first with its sign.
  auto matrix = matrix_of_groups(
      {0, 1}, {kNan, 2.5f, -0.0f, 0.00001f, 0.03125f, 1e10f, -kInf, 0.09375f}, 4, {"a", "b"});
  ASSERT_TRUE(write_matrix_values_at(path, matrix, {"s1", "s2"}, small_params()).has_value());
  EXPECT_EQ(read_bytes(path),
            "#s1\ts1\ts2\ts2\n"
            "nan\t2.5000\t-0.0000\t0.0000\n"
            "0.0312\t10000000000.0000\t-inf\t0.0938\n");
}

TEST(PlainTextMatrix, HeaderRepeatsEachLabelOncePerColumn) {
  ScratchDir dir;
  const auto path = dir.file("values.tab");
  // No rows and three columns under one label: the file is the header line alone, s1 once per
  // column.
  auto empty = matrix_of_groups({}, {}, 3, {"g"});
  ASSERT_TRUE(write_matrix_values_at(path, empty, {"s1"}, point_params(20, 10, 10)).has_value());
  EXPECT_EQ(read_bytes(path), "#s1\ts1\ts1\n");

  // No columns: the tabs between samples stay.
  auto no_columns = matrix_of_groups({0, 0}, {}, 0, {"g"});
  // Zero columns under three labels leave "#" and two tabs between three empty samples, and each
  // of the two rows becomes an empty line.
  ASSERT_TRUE(write_matrix_values_at(path, no_columns, {"a", "b", "c"}, point_params(0, 0, 10))
                  .has_value());
  EXPECT_EQ(read_bytes(path), "#\t\t\n\n\n");
}

// Twelve BED columns, then one more for the row's group label.
const char* const kSortedRegionsHeader =
    "#chrom\tstart\tend\tname\tscore\tstrand\tthickStart\tthickEnd\titemRgb\tblockCount\t"
    "blockSizes\tblockStarts\tQuarnel_group\n";

TEST(SortedRegions, WholeFileWithBlocksScoresAndGroupLabels) {
  ScratchDir dir;
  const auto path = dir.file("regions.bed");
  // Scores are text written as given. In the third region the blocks are reversed, so start 5000
  // comes from the first block and end 4500 from the last. The block start is 4000 - 5000 = -1000,
  // taken relative to the first block. thickStart and thickEnd repeat start and end, and itemRgb
  // is 0.
  auto matrix = make_matrix(
      {
          make_region("chr1", {{1000, 1100}, {1500, 1700}}, "tx", 0, '+', "960"),
          make_region("chr1", {{100, 200}}, "a", 0, '.', "0"),
          make_region("chr2", {{5000, 5100}, {4000, 4500}}, "rev", 1, '-', "x y"),
          make_region("chr2", {{7, 8}}, "b", 1, '.', "1.5"),
          make_region("chr3", {{0, 1}}, "c", 1, '.', "0"),
      },
      {}, 0, {"genes", "extra"});
  ASSERT_TRUE(write_sorted_regions_at(path, matrix).has_value());
  EXPECT_EQ(read_bytes(path),
            std::string(kSortedRegionsHeader) +
                "chr1\t1000\t1700\ttx\t960\t+\t1000\t1700\t0\t2\t100,200\t0,500\tgenes\n"
                "chr1\t100\t200\ta\t0\t.\t100\t200\t0\t1\t100\t0\tgenes\n"
                "chr2\t5000\t4500\trev\tx y\t-\t5000\t4500\t0\t2\t100,500\t0,-1000\textra\n"
                "chr2\t7\t8\tb\t1.5\t.\t7\t8\t0\t1\t1\t0\textra\n"
                "chr3\t0\t1\tc\t0\t.\t0\t1\t0\t1\t1\t0\textra\n");
}

TEST(SortedRegions, LabelsFollowRunsOfGroupsAndUnknownGroupsByNumber) {
  ScratchDir dir;
  const auto path = dir.file("regions.bed");
  // Group 3 has no label among the one given, so it is named by its number.
  auto matrix = matrix_of_groups({0, 3}, {}, 0, {"genes"});
  ASSERT_TRUE(write_sorted_regions_at(path, matrix).has_value());
  EXPECT_EQ(read_bytes(path), std::string(kSortedRegionsHeader) +
                                  "chr1\t0\t5\tr0\t0\t.\t0\t5\t0\t1\t5\t0\tgenes\n"
                                  "chr1\t10\t15\tr1\t0\t.\t10\t15\t0\t1\t5\t0\tgroup_3\n");
}

TEST(SortedRegions, AMatrixWithoutRowsGivesTheHeaderOnly) {
  ScratchDir dir;
  const auto path = dir.file("regions.bed");
  // No rows: the file is the header line alone.
  ASSERT_TRUE(write_sorted_regions_at(path, matrix_of_groups({}, {}, 2, {"g"})).has_value());
  EXPECT_EQ(read_bytes(path), kSortedRegionsHeader);
}

}  // namespace

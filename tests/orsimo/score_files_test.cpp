/*
 * Opens bigWig score files that a Python script writes into a temporary folder. It checks the
 * chromosome tables read back, the error chain, and the single stderr line written when a file
 * opens but cannot be read as bigWig. The fixture writes the files in SetUp, so each test sees a
 * fresh set. Tests call open_score_files for a list or open_score_reader for one path.
 * make_sample_labels is checked separately, on paths alone.
 */
#include "orsimo/src/sampling/score_files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../common/temp_dir.hpp"
#include "platform/text/utf8.hpp"

namespace {

using orsimo::ScoreFile;

// Joins the message and each cause with " | " so one comparison checks the whole chain.
std::string chain(const platform::Error& error) {
  std::string text = error.message();
  for (const std::string& cause : error.causes()) text += " | " + cause;
  return text;
}

// Score files written with pyBigWig: two chromosomes, and one with a name listed twice.
constexpr const char* kWriterScript = R"PY(
import sys, pyBigWig

def write(path, chroms):
    bw = pyBigWig.open(path, "w")
    bw.addHeader(chroms, maxZooms=0)
    bw.addEntries([chroms[0][0]], [0], ends=[5], values=[1.0])
    bw.close()

write(sys.argv[1] + "/a.bw", [("chr1", 1000), ("chr2", 500)])
write(sys.argv[1] + "/b.rep1.bw", [("1", 70)])
write(sys.argv[1] + "/dup.bw", [("chr1", 100), ("chr1", 300)])
)PY";

class ScoreFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string script = dir_.write("write.py", kWriterScript);
    const std::string command = "/usr/bin/python3 '" + script + "' '" + dir_.path("") + "'";
    // A nonzero exit from the script fails the test before any file is opened.
    ASSERT_EQ(std::system(command.c_str()), 0) << "writing the test bigWig files failed";
  }

  test_support::TempDir dir_;
};

// Copying into a std::map makes the comparison independent of the order in which the table lists
// chromosomes.
std::map<std::string, std::uint32_t> sorted(const ScoreFile& file) {
  return {file.chrom_lengths.begin(), file.chrom_lengths.end()};
}

TEST_F(ScoreFilesTest, ChromosomeTablesInOrder) {
  auto files = orsimo::open_score_files({dir_.path("a.bw"), dir_.path("b.rep1.bw")});
  ASSERT_TRUE(files) << chain(files.error());
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0].path, dir_.path("a.bw"));
  EXPECT_EQ(sorted((*files)[0]),
            (std::map<std::string, std::uint32_t>{{"chr1", 1000}, {"chr2", 500}}));
  EXPECT_EQ((*files)[1].path, dir_.path("b.rep1.bw"));
  EXPECT_EQ(sorted((*files)[1]), (std::map<std::string, std::uint32_t>{{"1", 70}}));
}

TEST_F(ScoreFilesTest, ANameListedTwiceKeepsTheLaterLength) {
  auto files = orsimo::open_score_files({dir_.path("dup.bw")});
  ASSERT_TRUE(files) << chain(files.error());
  // dup.bw lists chr1 with 100 and then 300 bases, and only 300 remains.
  EXPECT_EQ(sorted(files->front()), (std::map<std::string, std::uint32_t>{{"chr1", 300}}));
}

TEST_F(ScoreFilesTest, MissingFileWritesNoLine) {
  const std::string missing = dir_.path("missing.bw");
  testing::internal::CaptureStderr();
  // The first failure decides: the text file after it is never opened.
  auto files = orsimo::open_score_files(
      {dir_.path("a.bw"), missing, dir_.write("text.bw", "not a bigWig\n")});
  // A path that cannot be opened at all writes nothing to stderr; only the error chain names it,
  // ending in the OS error text.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(files);
  EXPECT_EQ(chain(files.error()), "Opening " + missing + " | opening bigwig " + missing +
                                      " | No such file or directory (os error 2)");
}

TEST_F(ScoreFilesTest, TextFileWritesTheQuotedPath) {
  const std::string text = dir_.write("we\"ird\xff.bw", "not a bigWig\n");
  // In the error chain the byte 0xFF becomes the UTF-8 replacement character EF BF BD, while the
  // quote stays as it is.
  const std::string shown = dir_.path("we\"ird\xEF\xBF\xBD.bw");
  testing::internal::CaptureStderr();
  auto files = orsimo::open_score_files({text});
  // The stderr line instead escapes the quote as \" and writes the byte as \xFF, all inside double
  // quotes.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error when opening: \"" + dir_.path("we\\\"ird\\xFF.bw") + "\"\n");
  ASSERT_FALSE(files);
  EXPECT_EQ(chain(files.error()),
            "Opening " + shown + " | opening bigwig " + shown + " | NotABigWig");
}

// Every way a file can open and still not be read as bigWig writes the same line, the path quoted
// with escapes for quotes, tabs and bytes that are not UTF-8.
TEST_F(ScoreFilesTest, EveryFileThatOpensButCannotBeReadWritesTheLine) {
  // The bytes of a valid file, cut to 40 below to make a header that ends early.
  const std::string good = test_support::read_file(dir_.path("a.bw"));
  std::filesystem::create_directory(dir_.path("folder\t\xff.bw"));
  struct Row {
    const char* what;
    std::string path;
    const char* quoted;  // the path after the folder, as the line shows it
    const char* cause;
  };
  // Each row opens at the OS level but fails in a different way, yet all write the same line
  // format; only the cause at the end of the chain differs.
  const Row rows[] = {
      {"empty file", dir_.write("e\"mpty\t.bw", ""), "/e\\\"mpty\\t.bw", "NotABigWig"},
      {"header cut short", dir_.write("short.bw", good.substr(0, 40)), "/short.bw",
       "failed to fill whole buffer"},
      {"directory", dir_.path("folder\t\xff.bw"), "/folder\\t\\xFF.bw",
       "Is a directory (os error 21)"},
  };
  for (const Row& row : rows) {
    testing::internal::CaptureStderr();
    auto reader = orsimo::open_score_reader(row.path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error when opening: \"" + dir_.folder() + row.quoted + "\"\n")
        << row.what;
    ASSERT_FALSE(reader) << row.what;
    // The chain shows the path after lossy UTF-8 conversion, unlike the escaped form on stderr.
    const std::string shown = platform::lossy_utf8(row.path);
    EXPECT_EQ(chain(reader.error()),
              "Opening " + shown + " | opening bigwig " + shown + " | " + row.cause)
        << row.what;
  }
}

// Given labels are used only when their count equals the file count, with commas and empty strings
// kept as they are; otherwise each label is the file name stem.
TEST(SampleLabels, StemsUnlessOneLabelPerFile) {
  const auto files = [](std::vector<std::string> paths) {
    std::vector<ScoreFile> list;
    for (auto& p : paths) list.push_back({std::move(p), {}});
    return list;
  };
  using Labels = std::vector<std::string>;
  const std::vector<ScoreFile> two = files({"/data/a.bw", "/data/b.bw"});
  EXPECT_EQ(orsimo::make_sample_labels(std::nullopt, two), (Labels{"a", "b"}));
  EXPECT_EQ(orsimo::make_sample_labels(Labels{"X", "Y"}, two), (Labels{"X", "Y"}));
  EXPECT_EQ(orsimo::make_sample_labels(Labels{"X"}, two), (Labels{"a", "b"}));
  EXPECT_EQ(orsimo::make_sample_labels(Labels{"X", "Y", "Z"}, two), (Labels{"a", "b"}));
  EXPECT_EQ(orsimo::make_sample_labels(Labels{"x,y", ""}, two), (Labels{"x,y", ""}));
  // Only the last extension is cut, so sample.rep1.bw gives sample.rep1 and a. gives a; paths with
  // no file name, such as x/.. and /, fall back to sample, and a bad byte becomes the replacement
  // character.
  EXPECT_EQ(orsimo::make_sample_labels(
                std::nullopt, files({"sample.rep1.bw", "x/..", ".hidden", "/", "n\xff.bw", "a."})),
            (Labels{"sample.rep1", "sample", ".hidden", "sample", "n\xEF\xBF\xBD", "a"}));
}

}  // namespace

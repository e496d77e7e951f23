/*
 * Tests the bigWig output stage. in_name_order must sort planned chunks by chromosome name in byte
 * order while keeping each name's chunks in plan order. open_bigwig, add and finish must turn
 * bedGraph texts into a file that platform::bigwig::Reader reads back. The write tests go through
 * write_bigwig, which stops at the first failing step. The failure tests check the exact error
 * wording, that tmp_names() stays empty, and that a file already at the output path is left
 * untouched. The last test checks that output permissions follow the process umask.
 */
#include <sys/stat.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "../common/temp_dir.hpp"
#include "platform/bigwig/reader.hpp"
#include "velkin/src/output/bigwig_output.hpp"

namespace {

using test_support::ScopedTmpdir;
using velkin::ChromList;
using velkin::Chunk;

// Chromosome chrN gets length 1000 × N, so chr10 is 10000 long, which the reader check in
// TextsInNameOrderMakeTheTrack relies on.
ChromList header_chr1_to_chr10() {
  ChromList chroms;
  for (int i = 1; i <= 10; ++i) chroms.push_back({"chr" + std::to_string(i), 1000u * i});
  return chroms;
}

// Opens the output, adds the texts in order and finishes the file.
platform::Result<> write_bigwig(const std::string& path, const ChromList& chroms,
                                const std::vector<std::string>& texts) {
  auto output = velkin::open_bigwig(path, chroms, 1);
  // Each step's failure is returned as it is, so callers see the first error and not a later one.
  if (!output) return platform::fail(std::move(output.error()));
  for (const std::string& text : texts) {
    // Returning here means finish is never called after a rejected text.
    if (auto added = (*output)->add(text); !added) return added;
  }
  return (*output)->finish();
}

TEST(InNameOrder, ChromosomesInByteOrderEachOnesChunksInPlanOrder) {
  // Header order chr1 .. chr10 with two chunks of chr2, then the name "c" twice.
  std::vector<std::string> names;
  for (int i = 1; i <= 10; ++i) names.push_back("chr" + std::to_string(i));
  std::vector<Chunk> plan;
  for (std::uint64_t tid = 0; tid < 10; ++tid) {
    plan.push_back({.chrom = names[tid], .tid = tid});
    // The second chr2 chunk is placed right after the first, so one chromosome has two chunks
    // whose relative order must survive the sort.
    if (tid == 1) plan.push_back({.chrom = "chr2", .tid = tid, .start = 5'000'000});
  }
  // "c" is a prefix of every "chr" name, so it sorts first. Its two chunks share the name and must
  // keep plan order (tid 10 then 11), which shows the sort is stable.
  plan.push_back({.chrom = "c", .tid = 10});
  plan.push_back({.chrom = "c", .tid = 11});
  std::vector<std::string> order;
  for (const Chunk& c : velkin::in_name_order(plan)) {
    order.push_back(fmt::format("{} {} {}", c.chrom, c.tid, c.start));
  }
  // In byte order "chr10" precedes "chr2" because '1' < '2'. The two chr2 chunks stay in plan
  // order, start 0 before 5000000.
  EXPECT_EQ(order,
            (std::vector<std::string>{"c 10 0", "c 11 0", "chr1 0 0", "chr10 9 0", "chr2 1 0",
                                      "chr2 1 5000000", "chr3 2 0", "chr4 3 0", "chr5 4 0",
                                      "chr6 5 0", "chr7 6 0", "chr8 7 0", "chr9 8 0"}));
}

TEST(WriteBigWig, TextsInNameOrderMakeTheTrack) {
  ScopedTmpdir tmp;
  const ChromList chroms = header_chr1_to_chr10();
  std::vector<std::string> texts;
  // The texts are given in the byte order that in_name_order produces.
  for (const char* name :
       {"chr1", "chr10", "chr2", "chr3", "chr4", "chr5", "chr6", "chr7", "chr8", "chr9"}) {
    const std::string n(name);
    // Each chromosome holds its own number over bases 0 to 50, so chr2 reads 2 and chr10 reads 10.
    texts.push_back(n + "\t0\t50\t" + n.substr(3) + "\n");
    if (n == "chr2") texts.push_back("chr2\t100\t150\t0.5\n");
    // An empty text must be accepted and must not end the track.
    if (n == "chr3") texts.push_back("");  // a chunk without lines
  }
  const std::string out = tmp.path("out.bw");
  auto written = write_bigwig(out, chroms, texts);
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_TRUE(tmp.tmp_names().empty());

  auto reader = platform::bigwig::Reader::open(out);
  ASSERT_TRUE(reader);
  std::vector<std::string> names;
  for (const auto& c : reader->chroms()) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"chr1", "chr10", "chr2", "chr3", "chr4", "chr5",
                                             "chr6", "chr7", "chr8", "chr9"}));
  // Reading chr2 over [0,150): base 50 lies between the intervals 0–50 and 100–150 and reads NaN,
  // and base 149 reads 0.5.
  std::vector<float> values(150);
  ASSERT_TRUE(reader->values("chr2", 0, 150, values));
  EXPECT_EQ(values[0], 2.0f);
  EXPECT_TRUE(std::isnan(values[50]));
  EXPECT_EQ(values[149], 0.5f);
  // The buffer is reused through a 50-element span so the span's size matches the query [0,50).
  ASSERT_TRUE(reader->values("chr10", 0, 50, std::span(values.data(), 50)));
  EXPECT_EQ(values[0], 10.0f);
  // Index 1 is chr10 because the file lists chromosomes in name order; its length 10000 comes from
  // the header.
  EXPECT_EQ(reader->chroms()[1].length, 10000u);
}

TEST(WriteBigWig, LaterDuplicateHeaderNameGivesTheLength) {
  ScopedTmpdir tmp;
  // The same name appears twice. The later length, 5000, is the one stored, and the interval at
  // 1000–1050 fits only within it.
  const ChromList chroms{{"c", 100}, {"c", 5000}};
  ASSERT_TRUE(write_bigwig(tmp.path("out.bw"), chroms, {"c\t1000\t1050\t1\n"}));
  auto reader = platform::bigwig::Reader::open(tmp.path("out.bw"));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->chroms()[0].length, 5000u);
}

TEST(WriteBigWig, NoLinesFailsAndLeavesNoFile) {
  ScopedTmpdir tmp;
  const std::string out = tmp.path("out.bw");
  // A single empty text means no lines at all, so finish fails.
  auto written = write_bigwig(out, header_chr1_to_chr10(), {""});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(),
            "Failed to write the bigWig file: InvalidInput(\"Input bedGraph is empty.\")");
  EXPECT_TRUE(written.error().causes().empty());
  // The folder still holds only its tmp entry, so no out.bw was created.
  EXPECT_EQ(tmp.names(), std::vector<std::string>{"tmp"});
  EXPECT_TRUE(tmp.tmp_names().empty());
}

TEST(WriteBigWig, WriterErrorsKeepTheirKind) {
  ScopedTmpdir tmp;
  // chrZ is not in the header, so the writer's InvalidChromosome kind and the line number stay
  // inside the message.
  auto written = write_bigwig(tmp.path("out.bw"), header_chr1_to_chr10(), {"chrZ\t0\t10\t1\n"});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(),
            "Failed to write the bigWig file: InvalidChromosome(\"Chromosome chrZ at line 1 is not "
            "in the chromosome sizes.\")");
  EXPECT_TRUE(tmp.tmp_names().empty());
}

TEST(WriteBigWig, OutputInAMissingFolder) {
  ScopedTmpdir tmp;
  // The parent folder does not exist, so creating the output fails with the OS NotFound error.
  auto written =
      write_bigwig(tmp.path("missing/out.bw"), header_chr1_to_chr10(), {"chr1\t0\t10\t1\n"});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(),
            "Failed to create the bigWig file: Os { code: 2, kind: NotFound, message: \"No such "
            "file or directory\" }");
  EXPECT_TRUE(written.error().causes().empty());
  EXPECT_TRUE(tmp.tmp_names().empty());
}

TEST(WriteBigWig, TemporaryFolderMissing) {
  ScopedTmpdir tmp;
  ::setenv("TMPDIR", tmp.path("nowhere").c_str(), 1);
  const std::string out = tmp.path("out.bw");
  auto written = write_bigwig(out, header_chr1_to_chr10(), {"chr1\t0\t10\t1\n"});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().report(), "Error: creating a scratch file in " + tmp.path("nowhere") +
                                          " (from TMPDIR)\n\nCaused by:\n"
                                          "    No such file or directory (os error 2)\n");
  EXPECT_EQ(tmp.names(), std::vector<std::string>{"tmp"});
}

// A failure at any step leaves the file that was at the output path as it was.
TEST(WriteBigWig, FailuresLeaveAnEarlierFileAsItWas) {
  ScopedTmpdir tmp;
  const std::string out = tmp.path("out.bw");
  const std::string old = "an earlier file\n";
  // The three failures are no lines, an unknown chromosome, and an end at 10000, past chr1's
  // length of 1000.
  for (const std::string text : {"", "chrZ\t0\t10\t1\n", "chr1\t0\t10000\t1\n"}) {
    SCOPED_TRACE(text);
    {
      // The earlier file is rewritten each round so every round starts from the same content.
      std::ofstream file(out);
      file << old;
    }
    ASSERT_FALSE(write_bigwig(out, header_chr1_to_chr10(), {text}));
    std::ifstream file(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), old);
    EXPECT_EQ(tmp.names(), (std::vector<std::string>{"out.bw", "tmp"}));
    EXPECT_TRUE(tmp.tmp_names().empty());
  }
}

TEST(WriteBigWig, OutputPermissionsFollowTheUmask) {
  ScopedTmpdir tmp;
  // 027 masks group write and every bit for others. The old mask is restored right after writing
  // so later tests see it unchanged.
  const mode_t old = ::umask(027);
  auto written = write_bigwig(tmp.path("out.bw"), header_chr1_to_chr10(), {"chr1\t0\t10\t1\n"});
  ::umask(old);
  ASSERT_TRUE(written);
  struct stat st;
  ASSERT_EQ(::stat(tmp.path("out.bw").c_str(), &st), 0);
  // Only the permission bits are compared; the file-type bits are masked off.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace

/*
 * Checks RegionQuery against samtools on a generated file. The test writes a SAM file, sorts and
 * indexes it with samtools, loads the index with read_bai, and opens one IndexedBam reader. Then,
 * for each window in turn, it compares the mapped records the query yields with the 1-based start
 * and end that samtools view and an awk CIGAR walk give. The test is skipped when samtools is not
 * available.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../common/temp_dir.hpp"
#include "../common/velkin_fixtures.hpp"
#include "velkin/src/input/region_query.hpp"

namespace {

using test_support::run;
using test_support::TempDir;

// The output lines of a shell command.
std::vector<std::string> lines_of(const std::string& command) {
  // The output is split on newline characters; any text after the last newline is dropped. If
  // popen fails, the result is no lines.
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  ::pclose(pipe);
  return lines;
}

// A sorted BAM of many BGZF blocks: short reads everywhere on chr1, spliced reads that start
// windows before the ones they reach, placed unmapped reads, a reference without reads, and a
// short one after it.
std::string make_bam(const TempDir& dir) {
  const std::string sam = dir.path("reads.sam");
  const std::string bam = dir.path("reads.bam");
  std::ofstream out(sam);
  out << "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:2000000\n@SQ\tSN:chrEmpty\tLN:5000\n"
      << "@SQ\tSN:chr2\tLN:300000\n";
  const std::string seq(50, 'A');
  const std::string qual(50, 'I');
  // The fixed seed 7 makes the reads the same on every run. Positions advance by 0 to 299 until
  // they near the end of chr1.
  std::mt19937 random(7);
  int position = 1;
  for (int i = 0; position < 1'999'000; ++i) {
    position += static_cast<int>(random() % 300);
    std::string cigar = "50M";
    int flag = 0;
    // Every 97th read has an N gap of 90000 bases, so it reaches windows far after its start.
    // Every 13th read is unmapped (flag 4) but still placed, with CIGAR "*". Reads that meet both
    // conditions are unmapped.
    if (i % 97 == 0) cigar = "25M90000N25M";  // spans six 16 kb windows
    if (i % 13 == 0) flag = 4;
    out << "a" << i << '\t' << flag << "\tchr1\t" << position << "\t60\t" << (flag ? "*" : cigar)
        << "\t*\t0\t0\t" << seq << '\t' << qual << '\n';
  }
  for (int i = 0; i < 200; ++i) {
    out << "b" << i << "\t0\tchr2\t" << 1 + i * 1000 << "\t60\t50M\t*\t0\t0\t" << seq << '\t'
        << qual << '\n';
  }
  out.close();
  // On a samtools failure the empty path is returned, and the test asserts it is not empty.
  if (!run("samtools sort -o '" + bam + "' '" + sam + "' 2>/dev/null && samtools index '" + bam +
           "'")) {
    return "";
  }
  return bam;
}

TEST(RegionQuery, FindsTheMappedRecordsSamtoolsFindsForEveryWindow) {
  if (!run("samtools --version >/dev/null 2>&1")) GTEST_SKIP() << "samtools not available";
  TempDir dir;
  const std::string bam = make_bam(dir);
  ASSERT_FALSE(bam.empty());
  auto index = velkin::read_bai(bam);
  ASSERT_TRUE(index) << index.error().report();
  auto reader = velkin::IndexedBam::open(bam, *index);
  ASSERT_TRUE(reader) << reader.error().report();

  struct Window {
    int tid;
    const char* name;
    std::int64_t begin, end;
  };
  // In one reader, one after another: forwards, backwards and across references.
  const Window windows[] = {
      {0, "chr1", 0, 400},
      {0, "chr1", 100'000, 116'384},
      {0, "chr1", 150'000, 150'001},
      {0, "chr1", 1'000'000, 1'000'050},
      {0, "chr1", 40'000, 300'000},
      {0, "chr1", 1'990'000, 2'000'000},
      {1, "chrEmpty", 0, 5000},
      {2, "chr2", 0, 300'000},
      {0, "chr1", 0, 2'000'000},
      {2, "chr2", 199'000, 199'001},
      {0, "chr1", 500'000, 500'000 + 90'000},
  };
  for (const Window& w : windows) {
    // The window is 0-based and half-open, so its samtools region runs from begin + 1 to end, both
    // inclusive.
    const std::string where =
        std::string(w.name) + ":" + std::to_string(w.begin + 1) + "-" + std::to_string(w.end);
    // Each mapped record's 1-based start and end, from its CIGAR.
    const auto expected = lines_of(
        "samtools view -F 4 '" + bam + "' " + where +
        " | awk -F'\\t' '{ n = 0; e = $4 - 1; c = $6; while (match(c, /[0-9]+[MIDNSHP=X]/)) {"
        " op = substr(c, RSTART + RLENGTH - 1, 1); n = substr(c, RSTART, RLENGTH - 1);"
        " if (op ~ /[MDN=X]/) e += n; c = substr(c, RSTART + RLENGTH) } print $4 \"\\t\" e }'");
    auto query = velkin::RegionQuery::make(*reader, w.tid, w.begin, w.end);
    ASSERT_TRUE(query) << where;
    std::vector<std::string> found;
    velkin::AlignedRead read;
    while (true) {
      auto more = query->next(read);
      ASSERT_TRUE(more) << more.error().report();
      if (!*more) break;
      // Not counted: the linear index need not hold them.
      if (read.flag & velkin::sam_flag::unmapped) continue;
      EXPECT_EQ(read.tid, w.tid) << where;
      // pos is 0-based, so pos + 1 matches samtools' 1-based start.
      found.push_back(std::to_string(read.pos + 1) + "\t" + std::to_string(read.end));
    }
    EXPECT_EQ(found, expected) << where;
    // Every window except the one on chrEmpty (tid 1) must find some record, or the comparison
    // would pass trivially.
    EXPECT_FALSE(expected.empty() && w.tid != 1) << where << " tests nothing";
  }
}

}  // namespace

/*
 * Tests reading a BED-like blacklist and querying it. read_text writes the text to a temporary
 * file and parses it with read_blacklist. dump renders the stored intervals of the named
 * chromosomes, so each table row is one string comparison. The rows cover splitting only on tabs,
 * skipping lines with fewer than three fields, lines starting with '#' and blank lines, reading
 * bad numbers as 0, and stable sorting by start. The overlap tests build a Blacklist with add then
 * finish. They check half-open overlap on edge cases and against a brute-force definition on
 * random intervals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../common/temp_dir.hpp"
#include "velkin/src/input/blacklist.hpp"

namespace {

namespace fs = std::filesystem;
using velkin::Blacklist;
using velkin::BlacklistInterval;

// The TempDir is removed when this returns, so the returned Blacklist is used after its file is
// gone.
platform::Result<Blacklist> read_text(const std::string& text) {
  test_support::TempDir dir;
  const std::string path = dir.path("bl.bed");
  // Binary mode passes "\r\n" and every byte to the parser unchanged.
  std::ofstream(path, std::ios::binary) << text;
  return velkin::read_blacklist(path);
}

// "chrom:start-end" for every interval of the listed chromosomes, in stored order.
std::string dump(const Blacklist& blacklist, std::vector<std::string> chroms) {
  std::string text;
  for (const auto& chrom : chroms) {
    for (BlacklistInterval i : blacklist.intervals(chrom)) {
      // A single space joins the entries. Chromosomes without intervals add nothing, so a row may
      // list names freely.
      text += (text.empty() ? "" : " ") + chrom + ":" + std::to_string(i.start) + "-" +
              std::to_string(i.end);
    }
  }
  return text;
}

TEST(ReadBlacklist, LinesFollowTheFieldRules) {
  struct Row {
    const char* what;
    std::string text;
    std::vector<std::string> chroms;  // every chromosome the file should yield
    const char* expected;
  };
  // Some rows need tracing. "abc", "-5", " 5" and 4294967296, which is one past the uint32
  // maximum, each read as 0, while "+5" reads as 5. Empty fields give the chromosome "" and the
  // position 0. In the last line without LF, "4\r" is not a number, so its end is 0. The sort row
  // keeps file order among equal starts: 10-90 stays before 10-11, whatever the ends.
  const Row rows[] = {
      {"three fields", "chr1\t100\t200\n", {"chr1"}, "chr1:100-200"},
      {"extra fields ignored", "chr1\t100\t200\tname\t0\t+\n", {"chr1"}, "chr1:100-200"},
      {"spaces are not separators", "chr1 100 200\n", {}, ""},
      {"two fields skipped", "chr1\t100\n", {}, ""},
      {"empty fields count", "\t1\t2\na\t\t\n", {"", "a"}, ":1-2 a:0-0"},
      {"bad numbers become 0",
       "a\tabc\t5\nb\t-5\t6\nc\t 5\t7\nd\t+5\t+8\ne\t4294967296\t9\n",
       {"a", "b", "c", "d", "e"},
       "a:0-5 b:0-6 c:0-7 d:5-8 e:0-9"},
      {"largest position", "a\t4294967295\t4294967295\n", {"a"}, "a:4294967295-4294967295"},
      {"header line kept as chrom", "chrom\tstart\tend\n", {"chrom"}, "chrom:0-0"},
      {"track with fields", "track\ta\tb\n", {"track"}, "track:0-0"},
      {"track without tab", "track name=x description=y\n", {}, ""},
      {"comment", "#chr1\t1\t2\n", {}, ""},
      {"indented hash is not a comment but too short", "  #x\t1\n", {}, ""},
      {"indented hash with three fields", "  #x\t1\t2\n", {"  #x"}, "  #x:1-2"},
      {"chrom keeps spaces", " chr1 \t1\t2\n", {" chr1 "}, " chr1 :1-2"},
      {"blank lines", "\n \t \n\r\n\t\t\n\xC2\xA0\xE3\x80\x80\x0B\x0C\n", {}, ""},
      {"tabs alone are whitespace, not fields", "\t\t\t\n", {}, ""},
      {"non-breaking space in a field is kept",
       "c\xC2\xA0\t1\t2\n",
       {"c\xC2\xA0"},
       "c\xC2\xA0:1-2"},
      {"CRLF lines", "chr1\t1\t2\r\nchr1\t3\t4\r\n", {"chr1"}, "chr1:1-2 chr1:3-4"},
      {"last CRLF line without LF keeps CR",
       "chr1\t1\t2\r\nchr1\t3\t4\r",
       {"chr1"},
       "chr1:1-2 chr1:3-0"},
      {"last line without line feed", "chr1\t5\t6", {"chr1"}, "chr1:5-6"},
      {"stable sort by start only",
       "c\t50\t60\nc\t10\t90\nc\t50\t55\nc\t10\t11\nc\t50\t40\nd\t1\t2\nc\t0\t0\n",
       {"c", "d"},
       "c:0-0 c:10-90 c:10-11 c:50-60 c:50-55 c:50-40 d:1-2"},
      {"empty file", "", {}, ""},
      {"only comments", "# a\n#b\tc\td\n", {}, ""},
  };
  for (const Row& row : rows) {
    auto blacklist = read_text(row.text);
    ASSERT_TRUE(blacklist) << row.what << ": " << blacklist.error().report();
    EXPECT_EQ(dump(*blacklist, row.chroms), row.expected) << row.what;
    // empty() holds exactly when the file yielded no chromosome.
    EXPECT_EQ(blacklist->empty(), row.chroms.empty()) << row.what;
  }
}

TEST(ReadBlacklist, LongFilesCrossTheReadBuffer) {
  std::string text;
  // 2000 lines are written with falling starts, so the reader must reorder them across every
  // buffer refill.
  for (int i = 2000; i > 0; --i)
    text += "chrZ\t" + std::to_string(i * 10) + "\t" + std::to_string(i * 10 + 5) + "\n";
  auto blacklist = read_text(text);
  ASSERT_TRUE(blacklist);
  auto intervals = blacklist->intervals("chrZ");
  ASSERT_EQ(intervals.size(), 2000u);
  // After sorting, the first start 10 comes from i = 1 and the last end 20005 comes from i = 2000.
  EXPECT_EQ(intervals.front().start, 10u);
  EXPECT_EQ(intervals.back().end, 20005u);
  EXPECT_TRUE(std::is_sorted(intervals.begin(), intervals.end(),
                             [](auto a, auto b) { return a.start < b.start; }));
}

TEST(ReadBlacklist, FailuresKeepTheirOwnWords) {
  test_support::TempDir dir;
  const std::string missing = dir.path("missing.bed");
  auto opened = velkin::read_blacklist(missing);
  ASSERT_FALSE(opened);
  EXPECT_EQ(
      opened.error().report(),
      "Error: opening " + missing + "\n\nCaused by:\n    No such file or directory (os error 2)\n");

  // The name holds a byte that is not valid UTF-8. The message shows a replacement in its place
  // rather than the raw byte.
  const std::string bad_name = dir.path("x\xfe.bed");
  auto shown = velkin::read_blacklist(bad_name);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().message(), "opening " + dir.folder() + "/x\xEF\xBF\xBD.bed");

  auto invalid = read_text("chr1\t1\t2\nchr\xff\t1\t2\n");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().report(), "Error: stream did not contain valid UTF-8\n");

  // A directory fails with the OS error alone, without the "opening" context that a missing file
  // gets.
  auto directory = velkin::read_blacklist(dir.folder());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().report(), "Error: Is a directory (os error 21)\n");
}

// Every entry is added, then finish is called once before any query.
Blacklist make(std::vector<std::pair<std::string, BlacklistInterval>> entries) {
  Blacklist blacklist;
  for (auto& [chrom, interval] : entries) blacklist.add(chrom, interval);
  blacklist.finish();
  return blacklist;
}

TEST(BlacklistOverlaps, EdgeCases) {
  // The outer interval [0,100) contains the others. Query [50,60) meets only that outer one, which
  // starts well before the query.
  const Blacklist nested = make({{"c", {0, 100}}, {"c", {10, 20}}, {"c", {30, 40}}});
  const Blacklist touching = make({{"c", {100, 200}}});
  const Blacklist inverted = make({{"c", {50, 40}}});
  const Blacklist empty_interval = make({{"chrom", {0, 0}}, {"c", {5, 5}}});
  // A default Blacklist that was never finished must answer false.
  const Blacklist none;
  struct Row {
    const char* what;
    const Blacklist& blacklist;
    const char* chrom;
    std::uint32_t start, end;
    bool expected;
  };
  // An interval [s,e) meets the query [a,b) when s < b and a < e. So touching ends do not count.
  // The inverted [50,40) meets [30,60) because 50 < 60 and 30 < 40. The empty [5,5) meets [0,10),
  // and the empty query [150,150) meets [100,200).
  const Row rows[] = {
      {"nested", nested, "c", 50, 60, true},
      {"nested, past all", nested, "c", 100, 160, false},
      {"touching after", touching, "c", 200, 300, false},
      {"overlapping last base", touching, "c", 199, 300, true},
      {"touching before", touching, "c", 0, 100, false},
      {"first base", touching, "c", 0, 101, true},
      {"inside", touching, "c", 150, 151, true},
      {"covering", touching, "c", 0, 1000, true},
      {"inverted across", inverted, "c", 30, 60, true},
      {"inverted not", inverted, "c", 0, 45, false},
      {"empty interval", empty_interval, "chrom", 0, 10, false},
      {"empty interval strictly inside the query", empty_interval, "c", 0, 10, true},
      {"empty interval at the query start", empty_interval, "c", 5, 10, false},
      {"other chromosome", touching, "chr1", 0, 1000, false},
      {"no blacklist", none, "c", 0, 1000, false},
      {"empty query inside", touching, "c", 150, 150, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(velkin::blacklist_overlaps(row.blacklist, row.chrom, row.start, row.end),
              row.expected)
        << row.what;
  }
}

// Names get no case or whitespace folding.
TEST(BlacklistOverlaps, ChromosomeNamesMatchExactly) {
  const Blacklist blacklist = make({{"chr1", {0, 100}}});
  EXPECT_TRUE(blacklist.overlaps("chr1", 10, 20));
  EXPECT_FALSE(blacklist.overlaps("1", 10, 20));
  EXPECT_FALSE(blacklist.overlaps("Chr1", 10, 20));
  EXPECT_FALSE(blacklist.overlaps("chr1 ", 10, 20));
}

// The answer must be the plain definition, whatever the order and nesting of the intervals.
TEST(BlacklistOverlaps, AgreesWithTheDefinitionOnRandomIntervals) {
  // A fixed seed makes any failing round reproducible.
  std::mt19937 random(12345);
  for (int round = 0; round < 200; ++round) {
    std::uniform_int_distribution<std::uint32_t> position(0, 300);
    std::uniform_int_distribution<int> count(0, 12);
    std::vector<BlacklistInterval> intervals(static_cast<std::size_t>(count(random)));
    // Start and end are drawn independently, so reversed and empty intervals occur alongside
    // nested ones.
    for (auto& i : intervals) i = {position(random), position(random)};
    std::vector<std::pair<std::string, BlacklistInterval>> entries;
    for (auto i : intervals) entries.push_back({"c", i});
    const Blacklist blacklist = make(entries);
    for (int q = 0; q < 200; ++q) {
      const std::uint32_t a = position(random), b = position(random);
      const bool expected = std::any_of(intervals.begin(), intervals.end(),
                                        [&](auto i) { return i.start < b && a < i.end; });
      ASSERT_EQ(blacklist.overlaps("c", a, b), expected) << round << " [" << a << "," << b << ")";
    }
  }
}

}  // namespace

/*
 * Tests reading a blacklist file into per-chromosome interval lists, counting its intervals,
 * dropping regions whose blocks overlap a listed interval, and the chromosome-name alias used for
 * lookup. Each reading case writes its text into a fresh temporary directory and reads it back. It
 * then compares either the merged intervals, shown in chromosome order, or the error message
 * joined with its causes. Filtering cases pass one region and check whether it survives; longer
 * lists check that survivors keep their order and that each region is looked up by its own name.
 */
#include "orsimo/src/regions/blacklist.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../common/temp_dir.hpp"

namespace {

using orsimo::Blacklist;
using orsimo::Interval;
using orsimo::Region;

// Flattens an error into one line: its message, then each cause after " | ", so a whole chain can
// be checked against a single expected string.
std::string chain(const platform::Error& error) {
  std::string text = error.message();
  for (const std::string& cause : error.causes()) text += " | " + cause;
  return text;
}

// "chrom:s-e,s-e;chrom:..." in chromosome order.
std::string show(const Blacklist& blacklist) {
  // Copying into a std::map sorts the chromosomes by name, so the text is the same whatever order
  // the Blacklist iterates in.
  const std::map<std::string, std::vector<Interval>> sorted(blacklist.begin(), blacklist.end());
  std::string text;
  for (const auto& [chrom, intervals] : sorted) {
    if (!text.empty()) text += ";";
    text += chrom + ":";
    for (std::size_t i = 0; i < intervals.size(); ++i) {
      if (i) text += ",";
      // For example, chr1 holding {10,20} and {50,60} gives "chr1:10-20,50-60".
      text += std::to_string(intervals[i].start) + "-" + std::to_string(intervals[i].end);
    }
  }
  return text;
}

TEST(Blacklist, ReadingMergesAndSkips) {
  struct Case {
    const char* content;
    const char* intervals;  // or the error chain, "{}" standing for the path
    // Chooses what `intervals` holds: the shown intervals when false, the expected error chain
    // when true.
    bool error;
  };
  // Overlapping or touching intervals merge (10-20, 15-30 and 30-40 become 10-40) and come out
  // sorted. Lines with an empty range, a reversed range or fewer than three fields are dropped.
  // Blank lines and lines starting with "track", "browser" or "#" are skipped, by prefix and
  // case-sensitively, so "trackX" goes but "Track" stays. Extra columns, a leading "+" and
  // carriage returns are accepted. One bad start or end fails the whole read, even after good
  // lines, and an end with a leading space is bad. Invalid UTF-8 names its line.
  const Case cases[] = {
      {"chr1\t10\t20\nchr1\t15\t30\nchr1\t30\t40\n", "chr1:10-40", false},
      {"chr1\t50\t60\nchr1\t10\t20\n", "chr1:10-20,50-60", false},
      {"chr1\t10\t20\nchr1\t5\t100\nchr1\t200\t300\n", "chr1:5-100,200-300", false},
      {"chr1\t20\t20\nchr1\t30\t20\nchr1\t10\nchr2\t1\t2\n", "chr2:1-2", false},
      {"trackX\t1\t2\ntrack\t1\t2\nbrowsers\t1\t2\n#c\t1\t2\n\n\r\nchrX\t1\t2\textra\t\n",
       "chrX:1-2", false},
      {"Track\t1\t2\n", "Track:1-2", false},
      {"chr1\t-5\t+5\r\r\n", "chr1:-5-5", false},
      {"# only comments\n#\n", "", false},
      {"", "", false},
      {"chr1\tx\t20\n",
       "Loading blacklist {} | bad blacklist start | invalid digit found in string", true},
      {"chr1\t10\t20\nchr1\t\t\n",
       "Loading blacklist {} | bad blacklist start | cannot parse integer from empty string", true},
      {"chr1\t1\t 2\n", "Loading blacklist {} | bad blacklist end | invalid digit found in string",
       true},
      {"chr1\t1\t2\n\xff\n",
       "Loading blacklist {} | blacklist line 2 | stream did not contain valid UTF-8", true},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory, so no file is left over from an earlier case.
    test_support::TempDir dir;
    const std::string path = dir.write("black.bed", c.content);
    auto blacklist = orsimo::read_blacklist(path);
    if (c.error) {
      ASSERT_FALSE(blacklist) << c.content;
      std::string expected = c.intervals;
      // The temporary path is known only at run time, so the expected chain holds "{}" in its
      // place and the path is spliced in here.
      expected.replace(expected.find("{}"), 2, path);
      EXPECT_EQ(chain(blacklist.error()), expected);
    } else {
      ASSERT_TRUE(blacklist) << c.content << chain(blacklist.error());
      EXPECT_EQ(show(*blacklist), c.intervals) << c.content;
    }
  }
}

// The file name holds a byte that is not valid UTF-8. Both the outer "Loading blacklist" message
// and the "opening blacklist" cause name the path in the form held in `text`, not in the raw bytes
// of `path`. The operating system's message ends the chain.
TEST(Blacklist, MissingFileIsNamedTwice) {
  test_support::TempDir dir;
  const std::string path = dir.path("none\xff.bed");
  const std::string text = dir.path("none\xEF\xBF\xBD.bed");
  auto blacklist = orsimo::read_blacklist(path);
  ASSERT_FALSE(blacklist);
  EXPECT_EQ(chain(blacklist.error()), "Loading blacklist " + text + " | opening blacklist " + text +
                                          " | No such file or directory (os error 2)");
}

// The count adds the list sizes of every chromosome: 2 for "a" plus 1 for "b" gives 3, and an
// empty blacklist gives 0.
TEST(Blacklist, IntervalCountIsOverAllChromosomes) {
  Blacklist blacklist;
  blacklist["a"] = {{1, 2}, {5, 6}};
  blacklist["b"] = {{1, 2}};
  EXPECT_EQ(orsimo::interval_count(blacklist), 3u);
  EXPECT_EQ(orsimo::interval_count(Blacklist{}), 0u);
}

// Intervals are half-open: a block that only touches an interval keeps the region, and one shared
// base drops it. Any overlapping block drops the region, whatever the block order. A chromosome's
// alias is consulted only when its own name is absent ("own name first"). Empty blocks inside an
// interval drop the region, as do reversed blocks that fall inside one.
TEST(Blacklist, FilterKeepsRegionsThatTouchNothing) {
  struct Case {
    const char* title;
    Blacklist blacklist;
    const char* chrom;
    std::vector<Interval> blocks;
    bool kept;
  };
  const Case cases[] = {
      {"ends where the interval starts", {{"chr1", {{10, 20}}}}, "chr1", {{0, 10}}, true},
      {"starts where the interval ends", {{"chr1", {{10, 20}}}}, "chr1", {{20, 30}}, true},
      {"one base of overlap", {{"chr1", {{10, 21}}}}, "chr1", {{20, 30}}, false},
      {"inside", {{"chr1", {{10, 100}}}}, "chr1", {{20, 30}}, false},
      {"around", {{"chr1", {{25, 26}}}}, "chr1", {{20, 30}}, false},
      {"between intervals", {{"chr1", {{0, 5}, {30, 40}}}}, "chr1", {{5, 30}}, true},
      {"second block decides", {{"chr1", {{104, 105}}}}, "chr1", {{0, 5}, {100, 110}}, false},
      {"blocks out of order", {{"chr1", {{1, 2}}}}, "chr1", {{100, 110}, {0, 5}}, false},
      {"other chromosome", {{"chr2", {{0, 100}}}}, "chr1", {{0, 5}}, true},
      {"1 looks up chr1", {{"chr1", {{0, 100}}}}, "1", {{0, 5}}, false},
      {"chr1 looks up 1", {{"1", {{0, 100}}}}, "chr1", {{0, 5}}, false},
      {"own name first", {{"chr1", {{50, 60}}}, {"1", {{0, 100}}}}, "chr1", {{0, 5}}, true},
      {"chrM is not MT", {{"MT", {{0, 100}}}}, "chrM", {{0, 5}}, true},
      {"chrM looks up M", {{"M", {{0, 100}}}}, "chrM", {{0, 5}}, false},
      {"MT looks up chrMT", {{"chrMT", {{0, 100}}}}, "MT", {{0, 5}}, false},
      {"chr alone looks up the empty name", {{"", {{0, 100}}}}, "chr", {{0, 5}}, false},
      {"empty block inside", {{"chr1", {{10, 20}}}}, "chr1", {{15, 15}}, false},
      {"empty block at the end", {{"chr1", {{10, 20}}}}, "chr1", {{20, 20}}, true},
      {"reversed block past the end", {{"chr1", {{10, 20}}}}, "chr1", {{30, 5}}, true},
      {"reversed block inside", {{"chr1", {{10, 20}}}}, "chr1", {{15, 12}}, false},
  };
  for (const Case& c : cases) {
    std::vector<Region> regions;
    // Only the chromosome and blocks vary; the other Region fields are fixed filler.
    regions.push_back(Region{c.chrom, c.blocks, "r", "0", 0, '+'});
    const auto kept = orsimo::filter_blacklisted(regions, c.blacklist);
    EXPECT_EQ(kept.size(), c.kept ? 1u : 0u) << c.title;
  }
}

// The regions at 150 and 120 overlap 100-200 and are dropped; the survivors keep their input
// order.
TEST(Blacklist, FilterKeepsTheOrder) {
  const Blacklist blacklist{{"chr1", {{100, 200}}}};
  std::vector<Region> regions;
  for (std::int64_t s : {0, 150, 300, 120, 400}) {
    regions.push_back(Region{"chr1", {{s, s + 10}}, std::to_string(s), "0", 0, '.'});
  }
  const auto kept = orsimo::filter_blacklisted(std::move(regions), blacklist);
  std::vector<std::string> names;
  for (const Region& r : kept) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"0", "300", "400"}));
}

// "chr2" and "2" find neither their own name nor their alias and stay. "chr1" matches itself and
// "" matches itself. "chr" matches through its alias "", so it goes too. Repeats of "chr2" are
// judged the same each time.
TEST(Blacklist, EachChromosomeIsLookedUpByItsOwnName) {
  const Blacklist blacklist{{"chr1", {{0, 100}}}, {"", {{0, 100}}}};
  std::vector<Region> regions;
  for (const char* chrom : {"chr2", "chr2", "chr1", "2", "", "chr", "chr2"}) {
    regions.push_back(Region{chrom, {{10, 20}}, chrom, "0", 0, '.'});
  }
  std::vector<std::string> names;
  for (const Region& r : orsimo::filter_blacklisted(std::move(regions), blacklist)) {
    names.push_back(r.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"chr2", "chr2", "2", "chr2"}));
}

// A name beginning with lowercase "chr" loses that prefix; any other name gains it, so "Chr1"
// becomes "chrChr1", "ch" becomes "chrch" and "" becomes "chr".
TEST(Blacklist, AliasRule) {
  EXPECT_EQ(orsimo::blacklist_alias("chr1"), "1");
  EXPECT_EQ(orsimo::blacklist_alias("1"), "chr1");
  EXPECT_EQ(orsimo::blacklist_alias("chr"), "");
  EXPECT_EQ(orsimo::blacklist_alias("ch"), "chrch");
  EXPECT_EQ(orsimo::blacklist_alias("Chr1"), "chrChr1");
  EXPECT_EQ(orsimo::blacklist_alias(""), "chr");
}

}  // namespace

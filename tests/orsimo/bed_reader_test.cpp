/*
 * Tests orsimo's region reading: read_regions over BED and GTF files, the group labels it builds
 * from file names and comment lines, the error chains it returns, and the path helpers is_gtf_path
 * and path_file_stem. Each table-driven case writes its content to a file in a fresh TempDir and
 * reads it back. The test then compares either the group labels and a compact rendering of every
 * region, or the joined error chain with the file's path put in.
 */
#include "orsimo/src/regions/bed_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/temp_dir.hpp"
#include "orsimo/src/path_names.hpp"

namespace {

using orsimo::Interval;
using orsimo::Region;
using orsimo::RegionFileKind;
using orsimo::RegionList;

// The message and its causes, nearest first, joined by " | ".
std::string chain(const platform::Error& error) {
  // The top message comes first, followed by each cause in the order causes() gives them.
  std::string text = error.message();
  for (const std::string& cause : error.causes()) text += " | " + cause;
  return text;
}

// A region written compactly: "chrom[s-e,s-e] name score group strand".
std::string show(const Region& r) {
  // Blocks are printed in stored order, not sorted, so expectations show the order the reader
  // keeps; negative ends print with their sign, as in "-1--9223372036854775808".
  std::string text = r.chrom + "[";
  for (std::size_t i = 0; i < r.blocks.size(); ++i) {
    if (i) text += ",";
    text += std::to_string(r.blocks[i].start) + "-" + std::to_string(r.blocks[i].end);
  }
  // group is an index into the list's labels, so "chr1[1-2] chr1:1-2 0 1 ." lies in the first
  // label after "genes". An empty name and score leave runs of spaces, as in "chr1[1-2]   0 +".
  return text + "] " + r.name + " " + r.score + " " + std::to_string(r.group) + " " + r.strand;
}

std::vector<std::string> show_all(const RegionList& list) {
  std::vector<std::string> shown;
  for (const Region& r : list.regions) shown.push_back(show(r));
  return shown;
}

// One input file and its expected outcome; a nonempty error selects the failure branch, and groups
// and regions are then ignored.
struct Case {
  const char* title;
  std::string content;
  // Passed to read_regions as its metagene flag; the BED12 cases show it decides whether blocks
  // are split out.
  bool metagene;
  std::vector<std::string> groups;   // expected labels (when no error)
  std::vector<std::string> regions;  // expected regions (when no error)
  std::string error;                 // expected chain, "{}" standing for the path
};

// Every "{}" is replaced, since one expectation may name the path more than once.
std::string with_path(std::string text, const std::string& path) {
  for (std::size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, path);
  return text;
}

// Each call makes its own TempDir, so several cases can share file_name and each file is removed
// when the case ends.
void check_case(const Case& c, const char* file_name, RegionFileKind kind) {
  test_support::TempDir dir;
  const std::string path = dir.write(file_name, c.content);
  auto list = orsimo::read_regions({path}, kind, c.metagene);
  if (!c.error.empty()) {
    ASSERT_FALSE(list) << c.title;
    EXPECT_EQ(chain(list.error()), with_path(c.error, path)) << c.title;
    return;
  }
  // gtest evaluates the streamed message only when the assertion fails, so chain(list.error())
  // runs only when there is no value.
  ASSERT_TRUE(list) << c.title << ": " << chain(list.error());
  EXPECT_EQ(list->groups, c.groups) << c.title;
  EXPECT_EQ(show_all(*list), c.regions) << c.title;
}

// Labels start with the default "genes". Each "#" line starts a new group named by its text, with
// the '#' removed and white space trimmed at both ends, Unicode spaces included. A "#!" line gives
// "!x", and tabs inside a label stay. "track " and "browser " lines are skipped, but "track"
// followed by a tab, alone or capitalised is read as data. Empty lines still count toward line
// numbers, and every trailing carriage return is removed.
TEST(BedReader, LinesBecomeRegionsOrErrors) {
  // The shared cause text for any line with fewer than three columns.
  const std::string few = "BED line has fewer than 3 columns";
  // Start and end are signed and untrimmed, so "+10" and "-20" parse but " 10" does not. start is
  // parsed before end, and end must exceed start, reported as "(start >= end)". A missing name
  // defaults to "chrom:start-end" and a missing score to "0", while present but empty fields stay
  // empty. The strand is '+' or '-' from the field's first character and '.' otherwise: "-x" gives
  // '-', "*" and "" give '.'.
  const Case cases[] = {
      {"plain lines",
       "chr1\t10\t20\nchr1\t30\t40\n",
       false,
       {"genes"},
       {"chr1[10-20] chr1:10-20 0 0 .", "chr1[30-40] chr1:30-40 0 0 ."},
       ""},
      {"comment lines make groups",
       "# first\nchr1\t1\t2\n#\n#  second \nchr1\t3\t4\n",
       false,
       {"genes", "first", "second"},
       {"chr1[1-2] chr1:1-2 0 1 .", "chr1[3-4] chr1:3-4 0 2 ."},
       ""},
      {"#! lines make groups too",
       "#!x\nchr1\t1\t2\n",
       false,
       {"genes", "!x"},
       {"chr1[1-2] chr1:1-2 0 1 ."},
       ""},
      {"header with tabs",
       "#chrom\tstart\tend\nchr1\t1\t2\n",
       false,
       {"genes", "chrom\tstart\tend"},
       {"chr1[1-2] chr1:1-2 0 1 ."},
       ""},
      {"unicode white space around a label",
       "#\u00a0label\u3000\t\nchr1\t1\t2\n",
       false,
       {"genes", "label"},
       {"chr1[1-2] chr1:1-2 0 1 ."},
       ""},
      {"track and browser lines",
       "track name=x\nbrowser position chr1\nchr1\t1\t2\n",
       false,
       {"genes"},
       {"chr1[1-2] chr1:1-2 0 0 ."},
       ""},
      {"a chromosome named track",
       "track\t1\t2\n",
       false,
       {"genes"},
       {"track[1-2] track:1-2 0 0 ."},
       ""},
      {"capital Track is data", "Track x\n", false, {}, {}, "parsing {} line 1: Track x | " + few},
      {"track alone is data", "track\n", false, {}, {}, "parsing {} line 1: track | " + few},
      {"empty lines count",
       "\n\r\nchr1\tx\t2\n",
       false,
       {},
       {},
       "parsing {} line 3: chr1\tx\t2 | bad start | invalid digit found in string"},
      {"carriage returns removed",
       "chr1\t1\t2\r\r\n",
       false,
       {"genes"},
       {"chr1[1-2] chr1:1-2 0 0 ."},
       ""},
      {"two fields", "chr1\t1\n", false, {}, {}, "parsing {} line 1: chr1\t1 | " + few},
      {"end equal to start",
       "chr1\t20\t20\n",
       false,
       {},
       {},
       "parsing {} line 1: chr1\t20\t20 | BED end <= start (20 >= 20)"},
      {"end before start",
       "chr1\t30\t-20\n",
       false,
       {},
       {},
       "parsing {} line 1: chr1\t30\t-20 | BED end <= start (30 >= -20)"},
      {"blank before the start",
       "chr1\t 10\t20\n",
       false,
       {},
       {},
       "parsing {} line 1: chr1\t 10\t20 | bad start | invalid digit found in string"},
      {"start parsed first",
       "chr1\t\tx\n",
       false,
       {},
       {},
       "parsing {} line 1: chr1\t\tx | bad start | cannot parse integer from empty string"},
      {"bad end",
       "chr1\t1\t99999999999999999999\n",
       false,
       {},
       {},
       "parsing {} line 1: chr1\t1\t99999999999999999999 | bad end | number too large to fit in "
       "target type"},
      {"signed start", "chr1\t+10\t20\n", false, {"genes"}, {"chr1[10-20] chr1:10-20 0 0 ."}, ""},
      {"name, score and strands",
       "chr1\t10\t20\tn\nchr1\t1\t2\ta\t7.5\t*\nchr1\t1\t2\tb\t1\t\nchr1\t1\t2\tc\t1\t-x\n"
       "chr1\t1\t2\t\t\t+\n",
       false,
       {"genes"},
       {"chr1[10-20] n 0 0 .", "chr1[1-2] a 7.5 0 .", "chr1[1-2] b 1 0 .", "chr1[1-2] c 1 0 -",
        "chr1[1-2]   0 +"},
       ""},
      {"duplicates are kept",
       "chr1\t1\t2\nchr1\t1\t2\n",
       false,
       {"genes"},
       {"chr1[1-2] chr1:1-2 0 0 .", "chr1[1-2] chr1:1-2 0 0 ."},
       ""},
      {"empty chromosome", "\t1\t2\n", false, {"genes"}, {"[1-2] :1-2 0 0 ."}, ""},
  };
  // Every case is read as a BED file named a.bed.
  for (const Case& c : cases) check_case(c, "a.bed", RegionFileKind::Bed);
}

// With metagene, blockSizes and blockStarts become blocks placed at chromStart plus each start.
// For start 100, sizes 10,20 and starts 0,300 the blocks are 100-110 and 400-420. Without
// metagene, or with only eleven fields, the region is one block from start to end, and the lists
// are then not checked at all. Pieces are trimmed and kept in given order, and negative or zero
// sizes are allowed.
TEST(BedReader, Bed12BlocksOnlyWithMetagene) {
  // The first ten fields shared by most cases, used to build the expected error line.
  const std::string line = "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t2\t";
  // Sizes are parsed before starts, and the first bad piece is reported. A trailing comma is
  // accepted, but an empty piece inside a list, or a list of commas alone, fails to parse. Each
  // partial sum chromStart + blockStart, then + blockSize, must fit in a signed 64-bit value. In
  // the case 100 + 9223372036854775800 + -100, the start overflows before the size could bring it
  // back.
  const Case cases[] = {
      {"blocks",
       "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t2\t10,20,\t0,300\n",
       true,
       {"genes"},
       {"chr1[100-110,400-420] t 0 0 +"},
       ""},
      {"without metagene",
       "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t2\t10,20,\t0,300\n",
       false,
       {"genes"},
       {"chr1[100-500] t 0 0 +"},
       ""},
      {"eleven fields keep one block",
       "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t2\t10,20\n",
       true,
       {"genes"},
       {"chr1[100-500] t 0 0 +"},
       ""},
      {"blocks of no or negative size kept as given",
       "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t3\t10,0,-5\t0,300,50\n",
       true,
       {"genes"},
       {"chr1[100-110,400-400,150-145] t 0 0 +"},
       ""},
      {"blocks out of order and trimmed",
       "chr1\t100\t500\tt\t0\t-\t0\t0\t0\t2\t 5 ,1\t300, 0,,\n",
       true,
       {"genes"},
       {"chr1[400-405,100-101] t 0 0 -"},
       ""},
      {"length mismatch",
       "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t2\t10,20,\t0\n",
       true,
       {},
       {},
       "parsing {} line 1: " + line + "10,20,\t0 | blockSizes/blockStarts length mismatch"},
      {"empty piece",
       "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t2\t10,,20\t0,1,2\n",
       true,
       {},
       {},
       "parsing {} line 1: " + line +
           "10,,20\t0,1,2 | bad blockSizes | cannot parse integer from empty string"},
      {"only commas",
       "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t2\t,,\t0\n",
       true,
       {},
       {},
       "parsing {} line 1: " + line +
           ",,\t0 | bad blockSizes | cannot parse integer from empty string"},
      {"sizes before starts",
       "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t2\tx\ty\n",
       true,
       {},
       {},
       "parsing {} line 1: " + line + "x\ty | bad blockSizes | invalid digit found in string"},
      {"pieces trimmed, the first bad one reported",
       "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t2\t1,2\t 1,+2 , x,4\n",
       true,
       {},
       {},
       "parsing {} line 1: " + line +
           "1,2\t 1,+2 , x,4 | bad blockStarts | invalid digit found in string"},
      {"bad starts",
       "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t2\t1\t1.5\n",
       true,
       {},
       {},
       "parsing {} line 1: " + line + "1\t1.5 | bad blockStarts | invalid digit found in string"},
      {"blocks reaching both ends of the 64-bit range",
       "chr1\t0\t9\tt\t0\t+\t0\t0\t0\t2\t9223372036854775807,-9223372036854775807\t0,-1\n",
       true,
       {"genes"},
       {"chr1[0-9223372036854775807,-1--9223372036854775808] t 0 0 +"},
       ""},
      {"block end beyond the 64-bit range",
       "chr1\t1\t2\nchr1\t9223372036854775800\t9223372036854775807\tt\t0\t+\t0\t0\t0\t1\t10\t0\n",
       true,
       {},
       {},
       "parsing {} line 2: "
       "chr1\t9223372036854775800\t9223372036854775807\tt\t0\t+\t0\t0\t0\t1\t10\t0"
       " | BED block out of range (9223372036854775800 + 0 + 10)"},
      {"block start beyond the range, end back inside",
       "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t2\t-100\t9223372036854775800\n",
       true,
       {},
       {},
       "parsing {} line 1: " + line +
           "-100\t9223372036854775800 | BED block out of range (100 + 9223372036854775800 + -100)"},
      {"second block below the range",
       "chr1\t-10\t20\tt\t0\t+\t0\t0\t0\t2\t1,-9223372036854775808\t0,-1\n",
       true,
       {},
       {},
       "parsing {} line 1: chr1\t-10\t20\tt\t0\t+\t0\t0\t0\t2\t1,-9223372036854775808\t0,-1"
       " | BED block out of range (-10 + -1 + -9223372036854775808)"},
      {"out of range without metagene is one block",
       "chr1\t100\t500\tt\t0\t+\t100\t500\t0\t2\t-100\t9223372036854775800\n",
       false,
       {"genes"},
       {"chr1[100-500] t 0 0 +"},
       ""},
  };
  // Every case is read as a BED file named a.bed.
  for (const Case& c : cases) check_case(c, "a.bed", RegionFileKind::Bed);
}

// Only exon lines count, matched in any letter case; other features are ignored even with bad
// coordinates. The 1-based start loses one and the end stays, so 100 and 200 give 99-200. Lines
// with fewer than nine fields, or without a transcript_id, are skipped. Blocks are sorted stably
// by start, so exons 301-400, 101-200 and 101-150 give 100-200, 100-150, 300-400. The name is
// transcript_name if present, else gene_name, else the id.
TEST(GtfReader, TranscriptsBecomeRegions) {
  // Attributes naming transcript t1 by its gene_name G.
  const std::string attrs = "gene_id \"g\"; transcript_id \"t1\"; gene_name \"G\";";
  // Builds a nine-field exon line with fixed source, score and frame.
  const auto exon = [&](const char* chrom, const char* start, const char* end, const char* strand,
                        const std::string& attributes) {
    return std::string(chrom) + "\tsrc\texon\t" + start + "\t" + end + "\t.\t" + strand + "\t.\t" +
           attributes + "\n";
  };
  // The "##" line becomes the label "#description: x"; the "#!" line is neither a label nor a
  // split point.
  const std::string header = "##description: x\n#!genome-build x\n";
  // Regions are emitted per transcript and chromosome in first-seen order, and a label line closes
  // every open one. The chromosome, strand and name come from the first line with a nonempty
  // chromosome, and exons with an empty chromosome join the transcript's first entry. Errors use
  // "bad start at path:line", unlike BED. A start of -2^63 has no 0-based position and is too
  // small.
  const Case cases[] = {
      {"header label and one exon",
       (header + exon("chr1", "100", "200", "+", attrs)),
       false,
       {"genes", "#description: x"},
       {"chr1[99-200] G 0 1 +"},
       ""},
      {"exons sorted by start, stably",
       (exon("chr1", "301", "400", "-", attrs) + exon("chr1", "101", "200", "-", attrs) +
        exon("chr1", "101", "150", "-", attrs)),
       false,
       {"genes"},
       {"chr1[100-200,100-150,300-400] G 0 0 -"},
       ""},
      {"transcript line alone gives nothing",
       "chr1\ts\ttranscript\t1\t10\t.\t+\t.\ttranscript_id \"t\";\n",
       false,
       {"genes"},
       {},
       ""},
      {"feature case and other features",
       "chr1\ts\tEXON\t1\t10\t.\t+\t.\ttranscript_id \"t\";\n"
       "chr1\ts\tCDS\tx\t10\t.\t+\t.\ttranscript_id \"t\";\n",
       false,
       {"genes"},
       {"chr1[0-10] t 0 0 +"},
       ""},
      {"transcript_name first",
       exon("chr1", "1", "2", ".", "gene_name \"G\"; transcript_name \"T\"; transcript_id \"x\""),
       false,
       {"genes"},
       {"chr1[0-2] T 0 0 ."},
       ""},
      {"gff3 attributes give no transcript",
       exon("chr1", "1", "2", "+", "ID=t1;Parent=g1"),
       false,
       {"genes"},
       {},
       ""},
      {"fewer than nine fields", "chr1\ts\texon\t1\t2\t.\t+\t.\n", false, {"genes"}, {}, ""},
      {"a label line splits a transcript",
       (exon("chr1", "1", "2", "+", attrs) + "# next\n" + exon("chr1", "5", "6", "+", attrs)),
       false,
       {"genes", "next"},
       {"chr1[0-2] G 0 0 +", "chr1[4-6] G 0 1 +"},
       ""},
      {"#! lines do not flush",
       (exon("chr1", "1", "2", "+", attrs) + "#!x\n" + exon("chr1", "5", "6", "+", attrs)),
       false,
       {"genes"},
       {"chr1[0-2,4-6] G 0 0 +"},
       ""},
      {"first-seen order",
       (exon("chr2", "1", "2", "+", "transcript_id \"b\"") +
        exon("chr1", "1", "2", "+", "transcript_id \"a\"") +
        exon("chr2", "3", "4", "+", "transcript_id \"b\"")),
       false,
       {"genes"},
       {"chr2[0-2,2-4] b 0 0 +", "chr1[0-2] a 0 0 +"},
       ""},
      {"first initialised line decides",
       (exon("", "1", "2", "-", "transcript_id \"a\"; gene_name \"X\"") +
        exon("chr1", "3", "4", "+", "transcript_id \"a\"; gene_name \"Y\"") +
        exon("chr9", "5", "6", "-", "transcript_id \"a\"; gene_name \"Z\"")),
       false,
       {"genes"},
       {"chr1[0-2,2-4] Y 0 0 +", "chr9[4-6] Z 0 0 -"},
       ""},
      {"a transcript on two chromosomes gives a region on each",
       (exon("chrX", "101", "200", "+", attrs) + exon("chrX", "301", "400", "+", attrs) +
        exon("chrX", "1", "50", "-", "transcript_id \"t2\"") +
        exon("chrY", "301", "400", "+", attrs) + exon("chrY", "101", "200", "+", attrs)),
       false,
       {"genes"},
       {"chrX[100-200,300-400] G 0 0 +", "chrX[0-50] t2 0 0 -", "chrY[100-200,300-400] G 0 0 +"},
       ""},
      {"alternating chromosomes",
       (exon("chr1", "1", "2", "+", attrs) + exon("chr2", "3", "4", "+", attrs) +
        exon("chr3", "5", "6", "+", attrs) + exon("chr2", "7", "8", "+", attrs) +
        exon("chr1", "9", "10", "+", attrs)),
       false,
       {"genes"},
       {"chr1[0-2,8-10] G 0 0 +", "chr2[2-4,6-8] G 0 0 +", "chr3[4-6] G 0 0 +"},
       ""},
      {"empty chromosomes join the first entry",
       (exon("", "1", "2", "+", attrs) + exon("chrX", "3", "4", "+", attrs) +
        exon("chrY", "5", "6", "+", attrs) + exon("", "7", "8", "+", attrs)),
       false,
       {"genes"},
       {"chrX[0-2,2-4,6-8] G 0 0 +", "chrY[4-6] G 0 0 +"},
       ""},
      {"a label line ends both chromosomes' entries",
       (exon("chrX", "1", "2", "+", attrs) + exon("chrY", "3", "4", "+", attrs) + "# next\n" +
        exon("chrY", "5", "6", "+", attrs) + exon("chrX", "7", "8", "+", attrs)),
       false,
       {"genes", "next"},
       {"chrX[0-2] G 0 0 +", "chrY[2-4] G 0 0 +", "chrY[4-6] G 0 1 +", "chrX[6-8] G 0 1 +"},
       ""},
      {"attribute forms",
       exon("chr1", "1", "2", "+",
            " transcript_id  \"\"\"a b\"\" ;gene_name\u00a0\"N\" ;;transcript_name;novalue"),
       false,
       {"genes"},
       {"chr1[0-2] N 0 0 +"},
       ""},
      {"later piece replaces earlier",
       exon("chr1", "1", "2", "+", "transcript_id \"a\"; transcript_id \"b\"; gene_name \"b\""),
       false,
       {"genes"},
       {"chr1[0-2] b 0 0 +"},
       ""},
      {"empty transcript id is a key",
       exon("chr1", "1", "2", "+", "transcript_id \"\""),
       false,
       {"genes"},
       {"chr1[0-2]  0 0 +"},
       ""},
      {"start and end are not compared",
       exon("chr1", "10", "2", "+", attrs),
       false,
       {"genes"},
       {"chr1[9-2] G 0 0 +"},
       ""},
      {"the lowest 0-based start and the highest end",
       exon("chr1", "-9223372036854775807", "9223372036854775807", "+", attrs),
       false,
       {"genes"},
       {"chr1[-9223372036854775808-9223372036854775807] G 0 0 +"},
       ""},
      {"a start of -2^63 has no 0-based position",
       exon("chr1", "-9223372036854775808", "2", "+", attrs),
       false,
       {},
       {},
       "bad start at {}:1 | number too small to fit in target type"},
      {"bad start",
       ("\n" + exon("chr1", "x", "2", "+", "")),
       false,
       {},
       {},
       "bad start at {}:2 | invalid digit found in string"},
      {"bad end before attributes",
       exon("chr1", "1", "", "+", ""),
       false,
       {},
       {},
       "bad end at {}:1 | cannot parse integer from empty string"},
  };
  // Every case is read as a GTF file named a.gtf.
  for (const Case& c : cases) check_case(c, "a.gtf", RegionFileKind::Gtf);
}

// Each file starts its own group named by its path stem, in place of the default "genes". A label
// line in y.bed adds "lbl", so y's region is in group 2 and group 1 stays empty. The file whose
// stem is not valid UTF-8 gets the label "group". Labels may repeat: x.tsv gives a second "x" with
// its own index. Group indices run across all the files.
TEST(RegionFiles, GroupLabelsFollowTheFiles) {
  test_support::TempDir dir;
  const std::string x = dir.write("x.bed", "chr1\t1\t2\n");
  const std::string y = dir.write("y.bed", "#lbl\nchr1\t3\t4\n");
  const std::string data = dir.write("data", "chr1\t5\t6\n");
  const std::string bad = dir.write("b\xff.bed", "chr1\t7\t8\n");
  const std::string same = dir.write("x.tsv", "chr2\t1\t2\n");

  // Five files are read in one call, in the given order.
  auto list = orsimo::read_regions({x, y, data, bad, same}, RegionFileKind::Bed, false);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->groups, (std::vector<std::string>{"x", "y", "lbl", "data", "group", "x"}));
  EXPECT_EQ(show_all(*list),
            (std::vector<std::string>{"chr1[1-2] chr1:1-2 0 0 .", "chr1[3-4] chr1:3-4 0 2 .",
                                      "chr1[5-6] chr1:5-6 0 3 .", "chr1[7-8] chr1:7-8 0 4 .",
                                      "chr2[1-2] chr2:1-2 0 5 ."}));

  // Transcripts never continue into the next file.
  const std::string a = dir.write("a.gtf", "c\ts\texon\t1\t2\t.\t+\t.\ttranscript_id \"t\";\n");
  // The upper-case extension does not matter here, since the kind is passed explicitly.
  const std::string b = dir.write("b.GTF", "c\ts\texon\t3\t4\t.\t+\t.\ttranscript_id \"t\";\n");
  auto gtf = orsimo::read_regions({a, b}, RegionFileKind::Gtf, false);
  ASSERT_TRUE(gtf);
  EXPECT_EQ(gtf->groups, (std::vector<std::string>{"a", "b"}));
  // The same id t in both files gives two regions, one per file's group.
  EXPECT_EQ(show_all(*gtf), (std::vector<std::string>{"c[0-2] t 0 0 +", "c[2-4] t 0 1 +"}));
}

// An open failure names the format and the path, followed by the system's error text and number. A
// path that is not valid UTF-8 is shown lossily, with \xff becoming U+FFFD.
TEST(RegionFiles, OpeningAndReadingFailuresNameTheFile) {
  test_support::TempDir dir;
  const std::string missing = dir.path("missing.bed");
  auto bed = orsimo::read_regions({missing}, RegionFileKind::Bed, false);
  ASSERT_FALSE(bed);
  EXPECT_EQ(chain(bed.error()),
            "opening BED " + missing + " | No such file or directory (os error 2)");
  const std::string missing_gtf = dir.path("missing\xff.gtf");
  auto gtf = orsimo::read_regions({missing_gtf}, RegionFileKind::Gtf, false);
  ASSERT_FALSE(gtf);
  EXPECT_EQ(chain(gtf.error()), "opening GTF " + dir.path("missing\xEF\xBF\xBD.gtf") +
                                    " | No such file or directory (os error 2)");

  // The first error ends the reading; later files are not opened.
  const std::string good = dir.write("good.bed", "chr1\t1\t2\n");
  // The first error ends the reading, so only the missing file is named and other.bed is never
  // opened.
  auto first =
      orsimo::read_regions({good, missing, dir.path("other.bed")}, RegionFileKind::Bed, false);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().message(), "opening BED " + missing);

  const std::string directory = dir.path("");
  auto dir_read = orsimo::read_regions({directory}, RegionFileKind::Bed, false);
  ASSERT_FALSE(dir_read);
  EXPECT_EQ(chain(dir_read.error()),
            "reading " + directory + " line 1 | Is a directory (os error 21)");
}

// Invalid UTF-8 anywhere, even in a comment, fails the whole read with the same "reading" message
// in both formats; every case fails on its second line.
TEST(RegionFiles, BytesThatAreNotUtf8EndTheReading) {
  const std::string invalid = "reading {} line 2 | stream did not contain valid UTF-8";
  const Case cases[] = {
      {"latin-1 name", "chr1\t1\t2\tok\nchr1\t1\t2\tna\xefve\n", false, {}, {}, invalid},
      {"binary",
       "chr1\t1\t2\n\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff\x00\x01",
       false,
       {},
       {},
       invalid},
      {"in a comment", "#ok\n#\xc3\x28\n", false, {}, {}, invalid},
  };
  // Each case is checked both as BED and as GTF.
  for (const Case& c : cases) {
    check_case(c, "a.bed", RegionFileKind::Bed);
    check_case(c, "a.gtf", RegionFileKind::Gtf);
  }
}

// The extensions gtf, gff and gff3 count in any letter case, and trailing "/." or "//" is ignored.
// "..gtf" counts but ".gtf" does not, nor do ".gtf.gz", a path ending in "..", or a name with an
// invalid byte.
TEST(RegionFiles, GtfPathsByExtension) {
  for (const char* path : {"a.gtf", "a.GTF", "a.GFF", "a.Gff3", "b.gff3", "dir/x.gtf", "x/a.gtf/.",
                           "x/a.gtf//", "..gtf"}) {
    EXPECT_TRUE(orsimo::is_gtf_path(path)) << path;
  }
  for (const char* path : {"a.gtf.gz", ".gtf", "a.", "a", "", "/", ".", "a.gtf/..", "dir.gtf/a",
                           "a.bed", "a.gtff", "a.g\xfftf", "a.gt\xff"}) {
    EXPECT_FALSE(orsimo::is_gtf_path(path)) << path;
  }
}

// The stem is the last component without its final extension. A name with only a leading dot keeps
// it, "a." gives "a", trailing "/" and "." components are skipped, and "..a" splits at the last
// dot to give ".".
TEST(RegionFiles, PathStems) {
  const std::pair<const char*, const char*> stems[] = {
      {"/data/a.bw", "a"},    {"sample.rep1.bw", "sample.rep1"},
      {".bashrc", ".bashrc"}, {"a.", "a"},
      {"dir/", "dir"},        {"./x/./y.z/.", "y"},
      {"noext", "noext"},     {"..a", "."},
  };
  for (const auto& [path, stem] : stems) {
    const auto got = orsimo::path_file_stem(path);
    ASSERT_TRUE(got) << path;
    EXPECT_EQ(*got, stem) << path;
  }
  // The empty path, the root and paths ending in "." or ".." have no stem.
  for (const char* path : {"", "/", ".", "./", "x/..", ".."}) {
    EXPECT_FALSE(orsimo::path_file_stem(path)) << path;
  }
}

}  // namespace

/*
 * Tests chunk planning. plan_chunks cuts each non-empty reference, or the part a --region filter
 * picks, into chunks. Chunk length is the largest multiple of the bin size up to 5,000,000, or a
 * single bin when the bin is longer. group_chunks then packs consecutive chunks into work items,
 * bounded both by a count and by total bases. Span copies the compared fields so whole plans check
 * in one equality. region() parses the text through make_params, as the command line would.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velkin/src/count/chunk_plan.hpp"
#include "velkin/src/params.hpp"

namespace velkin {
namespace {

struct Span {
  std::string chrom;
  std::uint64_t tid;
  std::uint32_t start, end, chrom_len;
  friend bool operator==(const Span&, const Span&) = default;
};

std::vector<Span> spans(const std::vector<Chunk>& chunks) {
  std::vector<Span> out;
  // chrom is copied into a std::string so Spans compare by content.
  for (const Chunk& c : chunks)
    out.push_back({std::string(c.chrom), c.tid, c.start, c.end, c.chrom_len});
  return out;
}

// The command line with --region `text`.
Cli cli_with_region(std::string text) {
  Cli cli;
  cli.region = std::move(text);
  return cli;
}

// The region filter of --region `text`.
std::optional<RegionFilter> region(const char* text) {
  auto params = make_params(cli_with_region(text));
  EXPECT_TRUE(params && params->region) << text;
  // An unparsed region fails the test and yields nullopt, so the plan calls still run.
  return params ? params->region.value_or(std::nullopt) : std::nullopt;
}

// "empty" has length 0, so it gets no chunks but keeps tid 2, which is why chr3 has tid 3.
const ChromList kGenome{{"chr1", 12'345'678}, {"chr2", 10'000'000}, {"empty", 0}, {"chr3", 999}};

TEST(PlanChunks, WholeGenomeInHeaderOrderSkippingEmptyReferences) {
  // With bin 50, chr1's 12,345,678 bases split at 0, 5M and 10M, and the last chunk ends at the
  // reference length.
  EXPECT_EQ(spans(plan_chunks(kGenome, std::nullopt, 50)),
            (std::vector<Span>{{"chr1", 0, 0, 5'000'000, 12'345'678},
                               {"chr1", 0, 5'000'000, 10'000'000, 12'345'678},
                               {"chr1", 0, 10'000'000, 12'345'678, 12'345'678},
                               {"chr2", 1, 0, 5'000'000, 10'000'000},
                               {"chr2", 1, 5'000'000, 10'000'000, 10'000'000},
                               {"chr3", 3, 0, 999, 999}}));
}

TEST(PlanChunks, ChunkLengthIsTheLargestMultipleOfTheBinSize) {
  const ChromList one{{"c", 10'000'000}};
  const auto three = plan_chunks(one, std::nullopt, 3);
  ASSERT_EQ(three.size(), 3u);
  // 4,999,998 is 3 × 1,666,666, the largest multiple of 3 not above 5,000,000. The third chunk is
  // cut short at 10M.
  EXPECT_EQ(three[0].end, 4'999'998u);
  EXPECT_EQ(three[1].start, 4'999'998u);
  EXPECT_EQ(three[2].end, 10'000'000u);
  // A bin longer than 5,000,000 still makes one-bin chunks.
  EXPECT_EQ(spans(plan_chunks(one, std::nullopt, 7'000'000)),
            (std::vector<Span>{{"c", 0, 0, 7'000'000, 10'000'000},
                               {"c", 0, 7'000'000, 10'000'000, 10'000'000}}));
  EXPECT_EQ(plan_chunks(one, std::nullopt, 5'000'000).size(), 2u);
}

TEST(PlanChunks, NoReferencesNoChunks) {
  EXPECT_TRUE(plan_chunks({}, std::nullopt, 50).empty());
}

TEST(PlanChunks, RegionsStartOnTheBinGrid) {
  // Start 120 rounds down to 100 on the 50-base grid, the end 1000 stays, and the "+" forms read
  // the same.
  EXPECT_EQ(spans(plan_chunks(kGenome, region("chr2:120:1000"), 50)),
            (std::vector<Span>{{"chr2", 1, 100, 1000, 10'000'000}}));
  EXPECT_EQ(spans(plan_chunks(kGenome, region("chr2:+120:+1000"), 50)),
            (std::vector<Span>{{"chr2", 1, 100, 1000, 10'000'000}}));
  // An end past the chromosome is clipped to its length 10,000,000.
  EXPECT_EQ(spans(plan_chunks(kGenome, region("chr2:0:99999999"), 50)),
            (std::vector<Span>{{"chr2", 1, 0, 5'000'000, 10'000'000},
                               {"chr2", 1, 5'000'000, 10'000'000, 10'000'000}}));
  EXPECT_EQ(spans(plan_chunks(kGenome, region("chr3"), 50)),
            (std::vector<Span>{{"chr3", 3, 0, 999, 999}}));
  // 5000001 rounds down to 4999995, which is 7 × 714285, while the end 5000002 is not rounded.
  EXPECT_EQ(spans(plan_chunks(kGenome, region("chr1:5000001:5000002"), 7)),
            (std::vector<Span>{{"chr1", 0, 4999995, 5000002, 12'345'678}}));
}

TEST(PlanChunks, RegionsThatSelectNothing) {
  // Nothing is selected by an unknown name, an end before the start, a start past chr3's 999, a
  // zero-length reference, or a name in the wrong case.
  EXPECT_TRUE(plan_chunks(kGenome, region("chrX"), 50).empty());
  EXPECT_TRUE(plan_chunks(kGenome, region("chr1:100:50"), 50).empty());
  EXPECT_TRUE(plan_chunks(kGenome, region("chr3:2000:3000"), 50).empty());
  EXPECT_TRUE(plan_chunks(kGenome, region("empty"), 50).empty());
  EXPECT_TRUE(plan_chunks(kGenome, region("Chr1"), 50).empty());
}

// The sizes of the work items that group_chunks makes of chunks of the given lengths.
std::vector<std::size_t> item_sizes(const std::vector<std::uint32_t>& lengths,
                                    std::size_t max_chunks) {
  std::vector<Chunk> chunks;
  for (std::uint32_t length : lengths) chunks.push_back({.chrom = "c", .end = length});
  std::vector<std::size_t> sizes;
  const Chunk* next = chunks.data();
  for (const std::span<const Chunk> item : group_chunks(chunks, max_chunks)) {
    // Each item must begin where the previous one ended.
    EXPECT_EQ(item.data(), next) << "items cover the chunks in order, without gaps";
    next = item.data() + item.size();
    sizes.push_back(item.size());
  }
  // The items together must reach the last chunk.
  EXPECT_EQ(next, chunks.data() + chunks.size());
  return sizes;
}

TEST(GroupChunks, ItemsOfConsecutiveChunksBoundedInCountAndBases) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> lengths;
    std::size_t max_chunks;
    std::vector<std::size_t> sizes;
  };
  const std::uint32_t full = TARGET_CHUNK_LEN;
  // Cases show each bound: a full-length chunk takes a whole item; the count limit splits 5 small
  // chunks as 2, 2, 1; two halves fill the bases, so 1 then a half start the next item; a
  // double-length chunk stands alone.
  const Case cases[] = {
      {"no chunks", {}, 4, {}},
      {"whole chunks one to an item", {full, full, 7}, 4, {1, 1, 1}},
      {"small chunks up to the count", {10, 10, 10, 10, 10}, 2, {2, 2, 1}},
      {"small chunks up to the bases", {full / 2, full / 2, 1, full / 2}, 10, {2, 2}},
      {"a chunk longer than the target alone", {5, full * 2, 5}, 10, {1, 1, 1}},
      {"one chunk per item", {1, 1, 1}, 1, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(item_sizes(c.lengths, c.max_chunks), c.sizes);
  }
}

}  // namespace
}  // namespace velkin

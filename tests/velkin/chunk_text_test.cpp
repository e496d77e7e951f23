/*
 * Checks how per-bin coverage counts become text lines. format_value renders one double, and the
 * expected texts show six significant digits with exponent form for large and tiny magnitudes.
 * chunk_text takes a Chunk, its counts, a bin width, a ValueTexts built from a scale factor and a
 * TextMode. It writes tab-separated chrom, start, end and value lines, one per bin or one per run
 * of equal scaled values, and can leave zero bins out. The last test replays merge mode against
 * plain_merge, a plain reference, over random runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "velkin/src/output/chunk_text.hpp"

namespace velkin {
namespace {

// format_value fills the stack buffer, and its return value fixes how much of that buffer becomes
// the string.
std::string value_text(double x) {
  char buffer[kNumberTextCapacity];
  return std::string(buffer, format_value(x, buffer));
}

TEST(NumberText, WorkedExamples) {
  struct Row {
    double x;
    const char* text;
  };
  // 999999.5 rounds up to 1000000 yet stays plain, while 1000000.0 and 1e-5 switch to exponent
  // form. A NaN prints as nan whatever its sign bit, and -0.0 prints without its sign.
  const Row rows[] = {
      {1.0, "1"},
      {0.5, "0.5"},
      {12.0, "12"},
      {123.456, "123.456"},
      {1.0 / 3.0, "0.333333"},
      {2.0 / 3.0, "0.666667"},
      {0.0001, "0.0001"},
      {0.00012345678, "0.000123457"},
      {99999.95, "99999.9"},  // the float lies below the tie
      {999999.5, "1000000"},  // rounding carries into a seventh digit
      {1000000.0, "1e+06"},
      {1234567.0, "1.23457e+06"},
      {-1.234567e6, "-1.23457e+06"},
      {16777216.0, "1.67772e+07"},
      {1e-5, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {9.999996e-5, "1e-04"},  // the form is chosen before rounding
      {1e100, "1e+100"},
      {-0.25, "-0.25"},
      {0.0, "0"},
      {-0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {100.0, "100"},
      {100000.0, "100000"},
      {0.125, "0.125"},
      {2.5, "2.5"},
      {0.0000125, "1.25e-05"},
      {5e-324, "4.94066e-324"},
      {1.7976931348623157e308, "1.79769e+308"},
      // CPM for 30 million mapped reads.
      {1.0 / 30.0, "0.0333333"},
      {7.0 / 30.0, "0.233333"},
      {30.0 * (1.0 / 30.0), "1"},
      {45.0 * (1.0 / 30.0), "1.5"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(value_text(row.x), row.text) << "x = " << row.x;
  }
}

// Only start and end vary, and the fixed chrom chr2 opens every expected line below.
Chunk chunk_at(std::uint32_t start, std::uint32_t end) {
  return Chunk{.chrom = "chr2", .tid = 1, .start = start, .end = end, .chrom_len = 100000};
}

// Each call gets a fresh ValueTexts and a bin width of 50, so the default span 1000 to 1250 holds
// exactly the five bins of a five-count vector.
std::string text_of(std::vector<float> counts, double scale, TextMode mode,
                    std::uint32_t start = 1000, std::uint32_t end = 1250) {
  ValueTexts values(scale);
  return chunk_text(chunk_at(start, end), counts, 50, values, mode);
}

constexpr TextMode kMerge{.fixed_step = false, .skip_non_covered_regions = false};
constexpr TextMode kMergeSkip{.fixed_step = false, .skip_non_covered_regions = true};
constexpr TextMode kFixed{.fixed_step = true, .skip_non_covered_regions = false};
constexpr TextMode kFixedSkip{.fixed_step = true, .skip_non_covered_regions = true};

// The runs are 1000-1100 at 0, 1100-1200 at 3 and 1200-1250 at 0, giving three lines. With
// skipping, only the run of 3 is left.
TEST(ChunkText, MergeModeWritesOneLinePerRunOfEqualValues) {
  const std::vector<float> counts{0, 0, 3, 3, 0};
  EXPECT_EQ(text_of(counts, 1.0, kMerge),
            "chr2\t1000\t1100\t0\nchr2\t1100\t1200\t3\nchr2\t1200\t1250\t0\n");
  EXPECT_EQ(text_of(counts, 1.0, kMergeSkip), "chr2\t1100\t1200\t3\n");
}

// Equal neighbours are not joined here, and skipping removes the three zero bins.
TEST(ChunkText, FixedStepWritesOneLinePerBin) {
  const std::vector<float> counts{0, 0, 3, 3, 0};
  EXPECT_EQ(text_of(counts, 1.0, kFixed),
            "chr2\t1000\t1050\t0\nchr2\t1050\t1100\t0\nchr2\t1100\t1150\t3\n"
            "chr2\t1150\t1200\t3\nchr2\t1200\t1250\t0\n");
  EXPECT_EQ(text_of(counts, 1.0, kFixedSkip), "chr2\t1100\t1150\t3\nchr2\t1150\t1200\t3\n");
}

// With span 0 to 120 and bin 50, the third bin is clipped from 150 to 120, and merge mode joins
// the first two bins into 0 to 100.
TEST(ChunkText, TheLastBinEndsAtTheChunkEnd) {
  EXPECT_EQ(text_of({1, 1, 2}, 1.0, kFixed, 0, 120),
            "chr2\t0\t50\t1\nchr2\t50\t100\t1\nchr2\t100\t120\t2\n");
  EXPECT_EQ(text_of({1, 1, 2}, 1.0, kMerge, 0, 120), "chr2\t0\t100\t1\nchr2\t100\t120\t2\n");
}

// Each value is scale times count: 0.5 times 1 and 2 gives 0.5 and 1, and -0.5 times 0 gives -0.0,
// which prints as 0.
TEST(ChunkText, ScaleFactorMultipliesEveryCount) {
  EXPECT_EQ(text_of({1, 2}, 0.5, kFixed, 0, 100), "chr2\t0\t50\t0.5\nchr2\t50\t100\t1\n");
  EXPECT_EQ(text_of({0, 2}, -0.5, kFixed, 0, 100), "chr2\t0\t50\t0\nchr2\t50\t100\t-1\n");
  // Scale 0 makes every value 0: one run, although the counts differ.
  EXPECT_EQ(text_of({0, 2, 5}, 0.0, kMerge, 0, 150), "chr2\t0\t150\t0\n");
  // -0.0 (scale -1 times count 0) equals 0.0 and shows as "0".
  EXPECT_EQ(text_of({0, 0}, -1.0, kMerge, 0, 100), "chr2\t0\t100\t0\n");
}

// In IEEE arithmetic, infinity times a zero count is NaN, and the expected texts leave those bins
// out even in modes that do not skip. The bins 1050-1150, both with count 2, merge into one inf
// line.
TEST(ChunkText, InfiniteScaleWritesInfAndDropsZeroBins) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<float> counts{0, 2, 2, 0, 1};
  EXPECT_EQ(text_of(counts, inf, kMerge), "chr2\t1050\t1150\tinf\nchr2\t1200\t1250\tinf\n");
  EXPECT_EQ(text_of(counts, inf, kFixed),
            "chr2\t1050\t1100\tinf\nchr2\t1100\t1150\tinf\nchr2\t1200\t1250\tinf\n");
  EXPECT_EQ(text_of(counts, -inf, kMergeSkip), "chr2\t1050\t1150\t-inf\nchr2\t1200\t1250\t-inf\n");
}

// A NaN scale makes every value NaN, so every mode yields empty text.
TEST(ChunkText, NanScaleWritesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const TextMode mode : {kMerge, kMergeSkip, kFixed, kFixedSkip}) {
    EXPECT_EQ(text_of({0, 2, 2, 0, 1}, nan, mode), "");
  }
}

TEST(ChunkText, NoBinsNoLine) {
  for (const TextMode mode : {kMerge, kMergeSkip, kFixed, kFixedSkip}) {
    ValueTexts values(1.0);
    EXPECT_EQ(chunk_text(chunk_at(0, 100), {}, 50, values, mode), "");
  }
}

// 4294967295 is the largest std::uint32_t, and both positions print in full.
TEST(ChunkText, PositionsUpToTheLargestReferenceEnd) {
  EXPECT_EQ(text_of({1}, 1.0 / 3.0, kFixed, 4294967245u, 4294967295u),
            "chr2\t4294967245\t4294967295\t0.333333\n");
}

// A float holds every integer only up to 2^24, so adding 1 to 16777216 leaves it unchanged.
TEST(ChunkText, CountsStopGrowingAtTwoToThe24) {
  float count = 16777216.0f;
  count += 1.0f;
  EXPECT_EQ(text_of({count}, 1.0, kFixed, 0, 50), "chr2\t0\t50\t1.67772e+07\n");
}

// The merge rule written the plain way: one value per bin, a line per run of equal values.
std::string plain_merge(const Chunk& chunk, const std::vector<float>& counts, std::uint32_t bin,
                        double scale, bool skip) {
  std::string text;
  std::size_t first = 0;
  // Under skip, a zero count maps to NaN. NaN values, whether from skipping, a NaN scale or
  // infinity times zero, form runs that are never written.
  const auto value = [&](std::size_t i) {
    return counts[i] == 0 && skip ? std::numeric_limits<double>::quiet_NaN() : scale * counts[i];
  };
  // i runs up to counts.size() inclusive, so the last run is flushed when i reaches the end.
  for (std::size_t i = 1; i <= counts.size(); ++i) {
    // NaN never compares equal to itself, so the isnan pair keeps consecutive NaN bins in one run.
    const bool same = i < counts.size() && (value(i) == value(first) ||
                                            (std::isnan(value(i)) && std::isnan(value(first))));
    if (same) continue;
    // The run end is clipped to chunk.end; in these tests only the final run reaches past it.
    const auto end = std::min<std::uint32_t>(chunk.end, chunk.start + i * bin);
    if (!std::isnan(value(first))) {
      text += fmt::format("{}\t{}\t{}\t{}\n", chunk.chrom, chunk.start + first * bin, end,
                          value_text(value(first)));
    }
    first = i;
  }
  return text;
}

// The fixed seed makes every round reproducible. Each round draws 1 to 12 runs of 1 to 70 equal
// counts; about a quarter of the runs get a count from 0 to 299 and the rest get 0, so
// neighbouring runs often share a value.
TEST(ChunkText, MergeModeMatchesThePlainRuleOnLongRuns) {
  std::mt19937 rng(11);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // One set of number texts per scale serves every round, as a thread's serves all its chunks.
  std::vector<ValueTexts> texts;
  for (double scale : {1.0, 0.0, -0.5, 1.0 / 3.0, nan, inf}) texts.emplace_back(scale);
  for (int round = 0; round < 200; ++round) {
    std::vector<float> counts;
    const std::size_t runs = 1 + rng() % 12;
    for (std::size_t r = 0; r < runs; ++r) {
      const float count = static_cast<float>(rng() % 4 == 0 ? rng() % 300 : 0);
      counts.insert(counts.end(), 1 + rng() % 70, count);
    }
    const std::uint32_t bin = 1 + rng() % 60;
    // The chunk starts 7 bins in, and its end falls 0 to bin-1 short of the last full bin. For bin
    // 10 and 5 counts, the start is 70 and the end is 120 minus 0 to 9, so the last line may be
    // clipped.
    const Chunk chunk{.chrom = "c",
                      .tid = 0,
                      .start = bin * 7,
                      .end = static_cast<std::uint32_t>(bin * (7 + counts.size()) - rng() % bin),
                      .chrom_len = 1u << 30};
    for (ValueTexts& values : texts) {
      const double scale = values.scale();
      for (bool skip : {false, true}) {
        const TextMode mode{.fixed_step = false, .skip_non_covered_regions = skip};
        EXPECT_EQ(chunk_text(chunk, counts, bin, values, mode),
                  plain_merge(chunk, counts, bin, scale, skip))
            << "round " << round << " scale " << scale << " skip " << skip;
      }
    }
  }
}

}  // namespace
}  // namespace velkin

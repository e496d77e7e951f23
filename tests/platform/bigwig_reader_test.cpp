/*
 * Tests Reader on files built with bigwig_fixture and on an installed test file, comparing values
 * bit for bit, with NaN for uncovered bases. A parameterised test builds hundreds of random
 * sections of each data type and checks whole chromosomes and random ranges against expand, which
 * decodes the same section bytes by itself. Other tests cover chromosomes without data, rejected
 * queries, duplicate names, and the exact errors Reader::open gives for missing, directory and
 * damaged files.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "bigwig_fixture.hpp"
#include "platform/bigwig/reader.hpp"

namespace {

using namespace bigwig_fixture;
using platform::bigwig::Reader;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Equal as stored: NaN equals NaN, otherwise the same bits.
::testing::AssertionResult same_values(const std::vector<float>& want,
                                       const std::vector<float>& got) {
  if (want.size() != got.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < want.size(); ++i) {
    // NaN bits may differ, so any two NaNs count as equal. Other values must match in their bits,
    // which also tells 0.0 from -0.0.
    const bool both_nan = std::isnan(want[i]) && std::isnan(got[i]);
    if (!both_nan && std::memcmp(&want[i], &got[i], sizeof(float)) != 0) {
      return ::testing::AssertionFailure()
             << "position " << i << ": want " << want[i] << " got " << got[i];
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<float> query(Reader& r, const std::string& chrom, std::uint32_t s, std::uint32_t e) {
  // The output buffer must hold exactly e − s values. A failure is recorded, but the test goes on
  // with whatever out holds.
  std::vector<float> out(e - s);
  auto result = r.values(chrom, s, e, out);
  // error() is read only on failure.
  EXPECT_TRUE(result) << (result ? "" : result.error().message());
  return out;
}

Reader open_ok(const std::string& path) {
  auto r = Reader::open(path);
  if (!r) ADD_FAILURE() << r.error().error.message();
  return std::move(*r);
}

constexpr const char* kPyBigWigTestFile = "/usr/lib/python3/dist-packages/pyBigWigTest/test.bw";

TEST(BigWigReader, ReadsThePyBigWigTestFile) {
  // Skips the test when the file is not installed.
  if (::access(kPyBigWigTestFile, R_OK) != 0) GTEST_SKIP() << "python3-pybigwig not installed";
  Reader r = open_ok(kPyBigWigTestFile);
  ASSERT_EQ(r.chroms().size(), 2u);
  EXPECT_EQ(r.chroms()[0].name, "1");
  EXPECT_EQ(r.chroms()[0].length, 195471971u);
  EXPECT_EQ(r.chroms()[1].name, "10");
  EXPECT_EQ(r.chroms()[1].length, 130694993u);
  ASSERT_EQ(r.zoom_levels().size(), 1u);
  EXPECT_EQ(r.zoom_levels()[0].reduction, 400u);
  // Bases outside the stored intervals come back as NaN, such as 3 to 7 on chromosome "1".
  EXPECT_TRUE(same_values({0.1f, 0.2f, 0.3f, kNaN, kNaN, kNaN, kNaN, kNaN}, query(r, "1", 0, 8)));
  EXPECT_TRUE(same_values({kNaN, 1.4f, 1.4f}, query(r, "1", 99, 102)));
  EXPECT_TRUE(same_values({1.4f, 1.5f, kNaN}, query(r, "1", 149, 152)));
  EXPECT_TRUE(same_values({kNaN, 2.0f, 2.0f}, query(r, "10", 199, 202)));
  EXPECT_TRUE(same_values({2.0f, kNaN}, query(r, "10", 299, 301)));
}

// Expected per-base values of sections over [0, length) of one chromosome.
std::vector<float> expand(const std::vector<Section>& sections, std::uint32_t chrom,
                          std::uint32_t length, bool bed, std::uint32_t span = 0) {
  // Starts all NaN and paints each item's bases, later sections over earlier ones, clipped to
  // length.
  std::vector<float> v(length, kNaN);
  for (const Section& s : sections) {
    if (s.chrom_id != chrom) continue;
    const std::uint8_t* p = s.bytes.data();
    std::uint16_t count;
    // Reads the count from header byte 22, and start, step and span from bytes 4, 12 and 16, the
    // layout section_header writes.
    std::memcpy(&count, p + 22, 2);
    std::uint32_t start, step, item_span;
    std::memcpy(&start, p + 4, 4);
    std::memcpy(&step, p + 12, 4);
    std::memcpy(&item_span, p + 16, 4);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t a, b;
      float value;
      // bed items are 12 bytes from byte 24. With span set, 8-byte variable-step items cover span
      // bases from their start. Otherwise fixed-step value i covers item_span bases from start +
      // i·step, so start 50 with step 5 puts value 2 at base 60.
      if (bed) {
        std::memcpy(&a, p + 24 + i * 12, 4);
        std::memcpy(&b, p + 28 + i * 12, 4);
        std::memcpy(&value, p + 32 + i * 12, 4);
      } else if (span) {
        std::memcpy(&a, p + 24 + i * 8, 4);
        b = a + span;
        std::memcpy(&value, p + 28 + i * 8, 4);
      } else {
        a = start + static_cast<std::uint32_t>(i) * step;
        b = a + item_span;
        std::memcpy(&value, p + 24 + i * 4, 4);
      }
      for (std::uint32_t x = a; x < b && x < length; ++x) v[x] = value;
    }
  }
  return v;
}

// Random sections of each type over two chromosomes, with many blocks so that the index has
// more than one level.
struct TypeCase {
  const char* name;
  int type;
  bool compress;
  std::uint32_t rtree_block;
};

class SectionTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(SectionTypes, EveryBaseAndRandomIntervalsMatch) {
  const TypeCase c = GetParam();
  std::mt19937 rng(7);
  const std::vector<Chrom> chroms{{"chr1", 300000}, {"chr2", 200000}};
  std::vector<Section> sections;
  for (std::uint32_t chrom = 0; chrom < 2; ++chrom) {
    // Each chromosome is filled from base 17 with sections of 1 to 40 items until a section would
    // pass the chromosome's end. That section is dropped, so every stored item lies inside the
    // chromosome.
    std::uint32_t pos = 17;
    while (true) {
      const std::size_t n = 1 + rng() % 40;
      if (c.type == 1) {
        std::vector<BedItem> items;
        for (std::size_t i = 0; i < n; ++i) {
          // Gaps of 0 to 29 make some items touch; lengths run from 1 to 50.
          pos += rng() % 30;
          const std::uint32_t len = 1 + rng() % 50;
          items.push_back({pos, pos + len, static_cast<float>(rng() % 1000) / 7.0f});
          pos += len;
        }
        if (pos > chroms[chrom].length) break;
        sections.push_back(bedgraph(chrom, items));
      } else if (c.type == 2) {
        std::vector<VarItem> items;
        for (std::size_t i = 0; i < n; ++i) {
          // Starts advance by at least 10, so the 10-base spans never overlap.
          pos += 10 + rng() % 30;
          items.push_back({pos, static_cast<float>(rng() % 1000) / 3.0f});
        }
        if (pos + 10 > chroms[chrom].length) break;
        sections.push_back(variable_step(chrom, 10, items));
      } else {
        std::vector<float> values;
        for (std::size_t i = 0; i < n; ++i) values.push_back(static_cast<float>(rng() % 100) - 50);
        // Step 5 with span 3 leaves 2 uncovered bases between values. The next section starts at
        // or after start + n·5, past this one's last base.
        const std::uint32_t step = 5, span = 3;
        const std::uint32_t start = pos + rng() % 100;
        pos = start + static_cast<std::uint32_t>(n) * step;
        if (pos > chroms[chrom].length) break;
        sections.push_back(fixed_step(chrom, start, step, span, values));
      }
    }
  }
  // At the default node size of 256, over 300 sections need a second index level; sizes 4 and 7
  // give deeper trees.
  ASSERT_GT(sections.size(), 300u);
  TempDir dir;
  const std::string path = dir.file("t.bw");
  write_file(path, build(chroms, sections, {c.compress, c.rtree_block}));
  Reader r = open_ok(path);
  for (std::uint32_t chrom = 0; chrom < 2; ++chrom) {
    const std::vector<float> want =
        expand(sections, chrom, chroms[chrom].length, c.type == 1, c.type == 2 ? 10 : 0);
    EXPECT_TRUE(same_values(want, query(r, chroms[chrom].name, 0, chroms[chrom].length)));
    for (int q = 0; q < 300; ++q) {
      // s lies in [0, length − 2] and e in [s + 1, s + min(5000, length − s − 1)], so every range
      // is non-empty and inside the chromosome.
      const std::uint32_t s = rng() % (chroms[chrom].length - 1);
      const std::uint32_t e =
          s + 1 + rng() % std::min<std::uint32_t>(5000, chroms[chrom].length - s - 1);
      const std::vector<float> part(want.begin() + s, want.begin() + e);
      ASSERT_TRUE(same_values(part, query(r, chroms[chrom].name, s, e))) << s << "-" << e;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, SectionTypes,
                         ::testing::Values(TypeCase{"bedGraphCompressed", 1, true, 256},
                                           TypeCase{"bedGraphRaw", 1, false, 256},
                                           TypeCase{"bedGraphSmallNodes", 1, true, 4},
                                           TypeCase{"variableStepCompressed", 2, true, 256},
                                           TypeCase{"variableStepRaw", 2, false, 7},
                                           TypeCase{"fixedStepCompressed", 3, true, 64},
                                           TypeCase{"fixedStepRaw", 3, false, 256}),
                         [](const auto& info) { return std::string(info.param.name); });

// "b" is in the chromosome tree, but no section has id 1, so all of it reads as NaN.
TEST(BigWigReader, ChromosomeWithoutDataIsAllNaN) {
  TempDir dir;
  const std::string path = dir.file("t.bw");
  write_file(path, build({{"a", 100}, {"b", 100}}, {bedgraph(0, {{10, 20, 1.5f}})}));
  Reader r = open_ok(path);
  EXPECT_TRUE(same_values(std::vector<float>(100, kNaN), query(r, "b", 0, 100)));
}

TEST(BigWigReader, QueryFailures) {
  TempDir dir;
  const std::string path = dir.file("t.bw");
  write_file(path, build({{"a", 100}}, {bedgraph(0, {{10, 20, 1.5f}})}));
  Reader r = open_ok(path);
  std::vector<float> out(10);
  // Rejected in turn: an unknown name, an end past length 100, an empty range, and a 9-base range
  // with a 10-value buffer.
  EXPECT_FALSE(r.values("b", 0, 10, out));
  EXPECT_FALSE(r.values("a", 95, 105, out));
  EXPECT_FALSE(r.values("a", 10, 10, std::span<float>(out.data(), 0)));
  EXPECT_FALSE(r.values("a", 0, 9, out));
  // The reader stays usable after failed queries.
  EXPECT_TRUE(r.values("a", 5, 15, out));
  // Bases 5 to 9 come before the item [10, 20) and stay NaN.
  EXPECT_TRUE(same_values({kNaN, kNaN, kNaN, kNaN, kNaN, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f},
                          std::vector<float>(out.begin(), out.end())));
}

TEST(BigWigReader, LaterDuplicateNameWinsForQueries) {
  TempDir dir;
  const std::string path = dir.file("t.bw");
  // Both entries are named "a". Ids 0 and 1 keep separate data, chroms() lists both, and the query
  // gets id 1's value.
  write_file(path, build({{"a", 100}, {"a", 50}},
                         {bedgraph(0, {{0, 10, 1.0f}}), bedgraph(1, {{0, 10, 2.0f}})}));
  Reader r = open_ok(path);
  ASSERT_EQ(r.chroms().size(), 2u);
  EXPECT_TRUE(same_values({2.0f, 2.0f}, query(r, "a", 0, 2)));
}

TEST(BigWigReaderOpen, MissingFileGivesTheOsErrorAndDidNotOpen) {
  ::testing::internal::CaptureStderr();
  auto r = Reader::open("/nonexistent/dir/x.bw");
  // Open must print nothing. The error carries the OS text with its code and records that the file
  // never opened.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().error.message(), "No such file or directory (os error 2)");
  EXPECT_EQ(r.error().error.os_code(), 2);
  EXPECT_FALSE(r.error().file_opened);
}

struct OpenCase {
  const char* name;
  std::string bytes;
  const char* message;
};

TEST(BigWigReaderOpen, UnreadableFilesOpenedAndFailWithoutALine) {
  Bytes good = build({{"chr1", 1000}}, {bedgraph(0, {{0, 10, 1.0f}})});
  // Each copy damages one field: the tree's first word, the key size at +8 (set to 0), the value
  // size at +12 (4 instead of 8), or the item count at +16 (2 with one chromosome stored).
  Bytes bad_tree = good;
  set_u32(bad_tree, static_cast<std::size_t>(get_u64(good, 8)), 0);
  Bytes bad_key = good;
  set_u32(bad_key, static_cast<std::size_t>(get_u64(good, 8)) + 8, 0);
  Bytes bad_val = good;
  set_u32(bad_val, static_cast<std::size_t>(get_u64(good, 8)) + 12, 4);
  Bytes bad_count = good;
  set_u64(bad_count, static_cast<std::size_t>(get_u64(good, 8)) + 16, 2);
  Bytes far_tree = good;
  // Moves the tree offset to 1 GiB, past the end of the file.
  set_u64(far_tree, 8, 1u << 30);
  Bytes swapped = good;
  // Reversing the first four bytes stores the leading word in the other byte order.
  std::swap(swapped[0], swapped[3]);
  std::swap(swapped[1], swapped[2]);
  Bytes bigbed = good;
  set_u32(bigbed, 0, 0x8789F2EB);
  Bytes many_zooms = good;
  // 60000 zoom headers cannot fit in the file.
  set_u16(many_zooms, 6, 60000);
  // 40 bytes are too few for the 64-byte header.
  const Bytes short_header(good.begin(), good.begin() + 40);
  auto text = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
  const std::vector<OpenCase> cases{
      {"text file", "chr1\t0\t10\t1\n", "NotABigWig"},
      {"empty file", "", "NotABigWig"},
      {"three bytes", text(Bytes(good.begin(), good.begin() + 3)), "NotABigWig"},
      {"swapped magic", text(swapped), "NotABigWig"},
      {"bigBed magic", text(bigbed), "NotABigWig"},
      {"short header", text(short_header), "failed to fill whole buffer"},
      {"zoom headers past the end", text(many_zooms), "failed to fill whole buffer"},
      {"tree magic", text(bad_tree), "InvalidChroms"},
      {"tree key size 0", text(bad_key), "InvalidChroms"},
      {"tree value size 4", text(bad_val), "InvalidChroms"},
      {"tree item count", text(bad_count), "InvalidChroms"},
      {"tree past the end", text(far_tree), "failed to fill whole buffer"},
  };
  TempDir dir;
  // The name holds a quote and a tab, yet the expected messages must still match exactly, so the
  // path never appears in them.
  const std::string path = dir.file("we\"ird\tname.bw");
  for (const OpenCase& c : cases) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    ::testing::internal::CaptureStderr();
    auto r = Reader::open(path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().error.message(), c.message) << c.name;
    // Every one of these files opened; only its content failed.
    EXPECT_TRUE(r.error().file_opened) << c.name;
  }
}

TEST(BigWigReaderOpen, DirectoryOpensAndFailsWithTheReadError) {
  TempDir dir;
  ::testing::internal::CaptureStderr();
  // Opening a directory succeeds, so the failure comes from the first read, with errno 21 and
  // file_opened true.
  auto r = Reader::open(dir.path());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().error.message(), "Is a directory (os error 21)");
  EXPECT_TRUE(r.error().file_opened);
}

}  // namespace

// Damaged and truncated files must give failures, never crashes or reads out of bounds (the
// sanitizer build checks the latter).
#include <random>

#include <gtest/gtest.h>

#include "bigwig_fixture.hpp"
#include "platform/bigwig/reader.hpp"

namespace {

using namespace bigwig_fixture;
using platform::bigwig::Reader;

Bytes sample_file(bool compress) {
  std::vector<Section> sections;
  for (std::uint32_t i = 0; i < 40; ++i) {
    sections.push_back(
        bedgraph(0, {{i * 100, i * 100 + 50, 1.0f * i}, {i * 100 + 60, i * 100 + 90, 2.0f}}));
  }
  sections.push_back(variable_step(1, 5, {{10, 1.0f}, {20, 2.0f}}));
  sections.push_back(fixed_step(1, 100, 10, 10, {1.0f, 2.0f, 3.0f}));
  return build({{"chr1", 5000}, {"chr2", 1000}}, sections, {compress, 8});
}

// Opens and queries everything; only the absence of crashes is checked.
void exercise(const std::string& path) {
  ::testing::internal::CaptureStderr();
  auto r = Reader::open(path);
  (void)::testing::internal::GetCapturedStderr();
  if (!r) return;
  std::vector<float> out(5000);
  for (const auto& c : r->chroms()) {
    if (c.length == 0) continue;
    const std::uint32_t end = std::min<std::uint32_t>(c.length, 5000);
    (void)r->values(c.name, 0, end, std::span<float>(out.data(), end));
    (void)r->values(c.name, end / 2, end, std::span<float>(out.data(), end - end / 2));
  }
}

TEST(BigWigDamage, EveryTruncation) {
  TempDir dir;
  const std::string path = dir.file("t.bw");
  for (bool compress : {true, false}) {
    const Bytes good = sample_file(compress);
    // Every length through the header and trees, then a stride through the blocks.
    for (std::size_t n = 0; n < good.size(); n += n < 400 ? 1 : 7) {
      write_file(path, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
      exercise(path);
    }
  }
}

TEST(BigWigDamage, RandomByteChanges) {
  TempDir dir;
  const std::string path = dir.file("t.bw");
  std::mt19937 rng(11);
  for (bool compress : {true, false}) {
    const Bytes good = sample_file(compress);
    for (int round = 0; round < 3000; ++round) {
      Bytes bad = good;
      const int changes = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < changes; ++k) {
        bad[rng() % bad.size()] = static_cast<std::uint8_t>(rng());
      }
      write_file(path, bad);
      exercise(path);
    }
  }
}

TEST(BigWigDamage, DamagedBlocksFailTheQuery) {
  TempDir dir;
  const std::string path = dir.file("t.bw");
  Bytes f = build({{"c", 1000}}, {bedgraph(0, {{0, 10, 1.0f}, {20, 30, 2.0f}})});
  const std::size_t block_at = static_cast<std::size_t>(get_u64(f, 16)) + 8;
  Bytes bad = f;
  bad[block_at + 5] ^= 0xFF;  // deflate data or Adler-32 no longer match
  write_file(path, bad);
  auto r = Reader::open(path);
  ASSERT_TRUE(r);
  std::vector<float> out(100);
  EXPECT_FALSE(r->values("c", 0, 100, out));

  // An item count larger than the block holds.
  Section s = bedgraph(0, {{0, 10, 1.0f}});
  set_u16(s.bytes, 22, 5);
  write_file(path, build({{"c", 1000}}, {s}));
  r = Reader::open(path);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->values("c", 0, 100, out));

  // An unknown section type.
  s = bedgraph(0, {{0, 10, 1.0f}});
  s.bytes[20] = 4;
  write_file(path, build({{"c", 1000}}, {s}));
  r = Reader::open(path);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->values("c", 0, 100, out));

  // A data index whose magic is gone fails every query, again and again.
  bad = f;
  set_u32(bad, static_cast<std::size_t>(get_u64(f, 24)), 0);
  write_file(path, bad);
  r = Reader::open(path);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->values("c", 0, 100, out));
  EXPECT_FALSE(r->values("c", 0, 100, out));

  // A too small inflate buffer size in the header.
  bad = f;
  set_u32(bad, 0x34, 10);
  write_file(path, bad);
  r = Reader::open(path);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->values("c", 0, 100, out));
}

TEST(BigWigDamage, IndexCycleFails) {
  TempDir dir;
  const std::string path = dir.file("t.bw");
  // Two-level index (two children per node): make the root's child point back to the root.
  Bytes f = build(
      {{"c", 1000}},
      {bedgraph(0, {{0, 10, 1.0f}}), bedgraph(0, {{20, 30, 1.0f}}), bedgraph(0, {{40, 50, 1.0f}})},
      {true, 2});
  const std::size_t root = static_cast<std::size_t>(get_u64(f, 24)) + 48;
  ASSERT_EQ(f[root], 0);  // non-leaf
  set_u64(f, root + 4 + 16, root);
  write_file(path, f);
  auto r = Reader::open(path);
  ASSERT_TRUE(r);
  std::vector<float> out(100);
  EXPECT_FALSE(r->values("c", 0, 100, out));
}

}  // namespace

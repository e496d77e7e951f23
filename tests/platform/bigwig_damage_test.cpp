// Damaged and truncated files must give failures, never crashes or reads out of bounds (the
// sanitizer build checks the latter).
#include <cstring>
#include <optional>
#include <random>
#include <vector>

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

// What a reader gives for the sample file's chromosomes: per query, its values or nothing when it
// failed; no queries at all when the file does not open.
using Answers = std::vector<std::optional<std::vector<float>>>;

Answers read_all(const std::string& path) {
  auto r = Reader::open(path);
  Answers answers;
  if (!r) return answers;
  for (const auto& c : r->chroms()) {
    if (c.length == 0) continue;
    const std::uint32_t end = std::min<std::uint32_t>(c.length, 5000);
    for (const std::uint32_t start : {0u, end / 2}) {
      std::vector<float> out(end - start);
      auto read = r->values(c.name, start, end, out);
      answers.push_back(read ? std::optional(std::move(out)) : std::nullopt);
    }
  }
  return answers;
}

// Bitwise, so that NaN (no data) compares equal to NaN.
bool same_values(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A file cut short anywhere is refused or answers with the whole file's values: a query that
// succeeds never returns values the file does not hold.
TEST(BigWigDamage, EveryTruncation) {
  TempDir dir;
  const std::string path = dir.file("t.bw");
  for (bool compress : {true, false}) {
    const Bytes good = sample_file(compress);
    write_file(path, good);
    const Answers whole = read_all(path);
    ASSERT_EQ(whole.size(), 4u);
    for (const auto& answer : whole) ASSERT_TRUE(answer);
    std::size_t refused = 0;
    // Every length through the header and trees, then a stride through the blocks.
    for (std::size_t n = 0; n < good.size(); n += n < 400 ? 1 : 7) {
      SCOPED_TRACE(testing::Message() << "compress " << compress << ", cut at " << n);
      write_file(path, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
      const Answers cut = read_all(path);
      if (cut.empty()) {
        ++refused;
        continue;
      }
      ASSERT_EQ(cut.size(), whole.size());
      for (std::size_t q = 0; q < cut.size(); ++q) {
        if (!cut[q]) {
          ++refused;
        } else {
          EXPECT_TRUE(same_values(*cut[q], *whole[q])) << "query " << q;
        }
      }
    }
    EXPECT_GT(refused, 0u);
  }
}

// Random damage must give failures or values, never a crash or a read out of bounds (which the
// sanitizer build checks); with compressed blocks, most damage to the data is caught by the
// blocks' checksums, and a file whose every query fails must be among the outcomes.
TEST(BigWigDamage, RandomByteChanges) {
  TempDir dir;
  const std::string path = dir.file("t.bw");
  std::mt19937 rng(11);
  for (bool compress : {true, false}) {
    const Bytes good = sample_file(compress);
    std::size_t unopened = 0, failed_queries = 0;
    for (int round = 0; round < 3000; ++round) {
      Bytes bad = good;
      const int changes = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < changes; ++k) {
        bad[rng() % bad.size()] = static_cast<std::uint8_t>(rng());
      }
      write_file(path, bad);
      const Answers answers = read_all(path);
      if (answers.empty()) ++unopened;
      for (const auto& answer : answers) failed_queries += answer ? 0 : 1;
    }
    EXPECT_GT(unopened, 0u) << "compress " << compress;
    EXPECT_GT(failed_queries, 0u) << "compress " << compress;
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

// Where the nodes of both trees of tree_file() lie.
struct TreeLayout {
  std::size_t data;            // the first data block
  std::size_t index_root;      // the data index's root, a branch of two children
  std::size_t index_child[2];  // the positions of its two child offsets
  std::size_t index_leaf[2];   // the children
  std::size_t chrom_header;
  std::size_t chrom_root;  // the chromosome tree's root, a branch of two children
  std::size_t chrom_child[2];
  std::size_t chrom_leaf[2];
};

// Chromosomes "a" and "b" with two levels in each tree: the data index has two children per
// node, and the chromosome tree, appended at the end, one leaf per chromosome.
std::pair<Bytes, TreeLayout> tree_file() {
  Bytes f = build(
      {{"a", 1000}, {"b", 1000}},
      {bedgraph(0, {{0, 10, 1.0f}}), bedgraph(0, {{20, 30, 2.0f}}), bedgraph(1, {{40, 50, 3.0f}})},
      {true, 2});
  TreeLayout at{};
  at.data = static_cast<std::size_t>(get_u64(f, 16)) + 8;
  at.index_root = static_cast<std::size_t>(get_u64(f, 24)) + 48;
  for (std::size_t i = 0; i < 2; ++i) {
    at.index_child[i] = at.index_root + 4 + i * 24 + 16;
    at.index_leaf[i] = static_cast<std::size_t>(get_u64(f, at.index_child[i]));
  }
  at.chrom_header = f.size();
  u32(f, 0x78CA8C91);
  u32(f, 2);
  u32(f, 4);  // key size
  u32(f, 8);
  u64(f, 2);  // item count
  u64(f, 0);
  at.chrom_root = f.size();
  u8(f, 0);
  u8(f, 0);
  u16(f, 2);
  const std::size_t leaves = at.chrom_root + 4 + 2 * 12;
  for (std::uint32_t i = 0; i < 2; ++i) {
    at.chrom_leaf[i] = leaves + i * 16;
    u32(f, 'a' + i);
    at.chrom_child[i] = f.size();
    u64(f, at.chrom_leaf[i]);
  }
  for (std::uint32_t i = 0; i < 2; ++i) {
    u8(f, 1);
    u8(f, 0);
    u16(f, 1);
    u32(f, 'a' + i);
    u32(f, i);
    u32(f, 1000);
  }
  set_u64(f, 8, at.chrom_header);
  return {f, at};
}

// Appends a tree root with `children` child offsets one byte apart into a run of 0x01 bytes,
// where each offset reads as a leaf of 257 items, and returns where the root's tree begins.
// A data index root has 24-byte items ending in the child offset, a chromosome tree root of
// one-byte keys 9-byte items.
std::size_t append_overlapping_children(Bytes& f, std::size_t header_size, std::size_t item_size,
                                        std::size_t children) {
  const std::size_t tree_at = f.size() - header_size;
  const std::size_t run = f.size() + 4 + children * item_size;
  u8(f, 0);
  u8(f, 0);
  u16(f, static_cast<std::uint16_t>(children));
  for (std::size_t k = 0; k < children; ++k) {
    f.insert(f.end(), item_size - 8, 0);
    u64(f, run + k);
  }
  f.insert(f.end(), 4 + 257 * 32 + children, 0x01);
  return tree_at;
}

void overlapping_index(Bytes& f, const TreeLayout&) {
  const std::size_t at = f.size();
  u32(f, 0x2468ACE0);
  f.insert(f.end(), 44, 0);
  append_overlapping_children(f, 48, 24, 1000);
  set_u64(f, 24, at);
}

void overlapping_chrom_tree(Bytes& f, const TreeLayout&) {
  const std::size_t at = f.size();
  u32(f, 0x78CA8C91);
  u32(f, 256);
  u32(f, 1);
  u32(f, 8);
  u64(f, 2);
  u64(f, 0);
  append_overlapping_children(f, 32, 9, 1000);
  set_u64(f, 8, at);
}

// Trees whose nodes point backwards, repeat or share bytes with others are damage: read as they
// point, they would give the same items again and again, without bound. The chromosome tree is
// read on opening, the data index by the first query.
TEST(BigWigDamage, TreeNodesThatPointBackwardsRepeatOrOverlap) {
  struct Row {
    const char* name;
    void (*damage)(Bytes&, const TreeLayout&);
    const char* open_error;   // null: the file opens
    const char* query_error;  // null: queries succeed
  };
  constexpr const char* kInvalidChroms = "InvalidChroms";
  constexpr const char* kBackwards = "bigWig index node points backwards or overlaps another";
  const Row rows[] = {
      {"well formed", [](Bytes&, const TreeLayout&) {}, nullptr, nullptr},
      {"index child is its parent",
       [](Bytes& f, const TreeLayout& at) { set_u64(f, at.index_child[0], at.index_root); },
       nullptr, kBackwards},
      {"index child lies before its parent",
       [](Bytes& f, const TreeLayout& at) { set_u64(f, at.index_child[0], at.data); }, nullptr,
       kBackwards},
      {"index children repeat",
       [](Bytes& f, const TreeLayout& at) { set_u64(f, at.index_child[1], at.index_leaf[0]); },
       nullptr, kBackwards},
      {"index child starts inside its sibling",
       [](Bytes& f, const TreeLayout& at) { set_u64(f, at.index_child[1], at.index_leaf[0] + 4); },
       nullptr, kBackwards},
      {"index children one byte apart", overlapping_index, nullptr, kBackwards},
      {"chromosome child is its parent",
       [](Bytes& f, const TreeLayout& at) { set_u64(f, at.chrom_child[0], at.chrom_root); },
       kInvalidChroms, nullptr},
      {"chromosome child lies before its parent",
       [](Bytes& f, const TreeLayout& at) { set_u64(f, at.chrom_child[0], at.chrom_header); },
       kInvalidChroms, nullptr},
      {"chromosome children repeat",
       [](Bytes& f, const TreeLayout& at) { set_u64(f, at.chrom_child[1], at.chrom_leaf[0]); },
       kInvalidChroms, nullptr},
      {"chromosome children one byte apart", overlapping_chrom_tree, kInvalidChroms, nullptr},
      {"more chromosomes than the header counts",
       [](Bytes& f, const TreeLayout& at) { set_u64(f, at.chrom_header + 16, 1); }, kInvalidChroms,
       nullptr},
      {"zoom levels past the end of the file",
       [](Bytes& f, const TreeLayout&) { set_u16(f, 6, 0xFFFF); }, "failed to fill whole buffer",
       nullptr},
  };
  TempDir dir;
  const std::string path = dir.file("t.bw");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto [f, at] = tree_file();
    row.damage(f, at);
    write_file(path, f);
    auto r = Reader::open(path);
    if (row.open_error != nullptr) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().error.message(), row.open_error);
      continue;
    }
    ASSERT_TRUE(r) << r.error().error.message();
    ASSERT_EQ(r->chroms().size(), 2u);
    EXPECT_EQ(r->chroms()[1].name, "b");
    std::vector<float> out(100);
    for (const char* chrom : {"a", "b"}) {
      auto values = r->values(chrom, 0, 100, out);
      if (row.query_error == nullptr) {
        EXPECT_TRUE(values) << values.error().message();
      } else {
        ASSERT_FALSE(values);
        EXPECT_EQ(values.error().message(), row.query_error);
      }
    }
    if (row.query_error == nullptr) {
      EXPECT_EQ(out[45], 3.0f);  // chromosome b's item
    }
  }
}

}  // namespace

/*
 * Checks that LeafList's Reader returns every leaf added to the list, in the same order and with
 * the same four fields. The input mixes hand-picked values at 0 and near the 32-bit maximum with
 * 5000 generated leaves that mostly ascend.
 */
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bigwig/leaf_list.hpp"

namespace {

using platform::bigwig::LeafList;

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

bool same(const LeafList::Leaf& a, const LeafList::Leaf& b) {
  return a.chrom == b.chrom && a.start == b.start && a.end == b.end && a.size == b.size;
}

// The blocks come back as they went in, whatever their values: the differences from the block
// before wrap around, and enough blocks fill several pieces.
TEST(LeafList, ReadsBackEveryBlock) {
  std::vector<LeafList::Leaf> leaves{
      {0, 0, 0, 0},          {0, 0, kMax, kMax},  {0, kMax, kMax, 1}, {kMax, kMax, kMax, 0},
      {3, 0, 1, 2},          {3, 7, 5, 9},        {2, 100, 200, 300}, {2, 150, 160, 0x80},
      {kMax, 0, kMax, 0x7f}, {kMax - 1, 1, 2, 3},
  };
  std::mt19937 rng(4);
  std::uint32_t chrom = 0, pos = 0;
  for (int i = 0; i < 5000; ++i) {
    // About one leaf in 50 moves to a higher chromosome and restarts positions at 0. Starts
    // advance by under 70,000, and ends lie 1 to 3,000,000 bases past the start.
    if (rng() % 50 == 0) {
      chrom += 1 + rng() % 1000;
      pos = 0;
    }
    const std::uint32_t start = pos + rng() % 70'000;
    const std::uint32_t end = start + 1 + rng() % 3'000'000;
    leaves.push_back({chrom, start, end, 1 + static_cast<std::uint32_t>(rng() % 40'000)});
    pos = end;
  }
  LeafList list;
  for (const LeafList::Leaf& leaf : leaves) list.add(leaf);
  ASSERT_EQ(list.size(), leaves.size());
  LeafList::Reader reader(list);
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    const LeafList::Leaf got = reader.next();
    ASSERT_TRUE(same(got, leaves[i])) << "block " << i;
  }
}

}  // namespace

/*
 * Lays out the two bigWig index trees into a byte buffer at known file offsets. Both first work
 * out how many items each level holds, then give every node its file position from the root level
 * down. Only then are the nodes written, in that same order, so a branch item can name its child's
 * offset before the child is written. R-tree nodes are only as large as their items, while
 * chromosome-tree nodes are padded to the block size and keyed by the first chromosome below them.
 */
#include "platform/bigwig/index_write.hpp"

#include <algorithm>
#include <cstring>

#include "platform/bigwig/format.hpp"

namespace platform::bigwig {

namespace {

struct Range {
  std::uint32_t start_chrom, start_base, end_chrom, end_base;
};

std::size_t nodes_for(std::size_t items, std::size_t block) {
  // Division rounded up, e.g. 600 items at block 256 take 3 nodes. 0 items take 0, which callers
  // raise to one empty node.
  return (items + block - 1) / block;
}

}  // namespace

void append_rtree(std::vector<std::uint8_t>& out, std::uint64_t at, const LeafList& leaves,
                  std::uint64_t first_offset, std::uint32_t block_size,
                  std::uint32_t items_per_slot) {
  // Raised to 2 because with one child per node a level would be no smaller than the one below it,
  // and the loop that stacks levels would never stop.
  const std::size_t block = std::max<std::uint32_t>(block_size, 2);
  const std::size_t n = leaves.size();
  // Level 0 is the leaves, read in order; each level above holds one range per node of the level
  // below, and the first of them, over the leaves' nodes, is made in one pass over the leaves.
  // The whole tree spans from its first leaf node to its last.
  std::vector<std::vector<Range>> levels(1);
  Range whole{};
  {
    std::vector<Range> nodes;
    LeafList::Reader reader(leaves);
    for (std::size_t i = 0; i < n; ++i) {
      const LeafList::Leaf leaf = reader.next();
      // Every block-th leaf opens a node, and the node's end moves with each later leaf, so it
      // ends where its last leaf ends.
      if (i % block == 0) nodes.push_back({leaf.chrom, leaf.start, 0, 0});
      nodes.back().end_chrom = leaf.chrom;
      nodes.back().end_base = leaf.end;
    }
    if (!nodes.empty()) {
      whole = {nodes.front().start_chrom, nodes.front().start_base, nodes.back().end_chrom,
               nodes.back().end_base};
    }
    // With at most block leaves, one node holds them all and is the root, so no level of ranges is
    // added.
    if (n > block) levels.push_back(std::move(nodes));
  }
  // Level 0 keeps no ranges, so its item count comes from the leaf count.
  const auto items_at = [&](std::size_t k) { return k == 0 ? n : levels[k].size(); };
  // Levels are stacked until one fits in a single node, the root. E.g. 1000 leaves at block 256
  // give a level of 4 ranges, which fits in one root node.
  while (items_at(levels.size() - 1) > block) {
    const std::vector<Range>& below = levels.back();
    std::vector<Range> up;
    for (std::size_t i = 0; i < below.size(); i += block) {
      const Range& last = below[std::min(below.size(), i + block) - 1];
      up.push_back({below[i].start_chrom, below[i].start_base, last.end_chrom, last.end_base});
    }
    levels.push_back(std::move(up));
  }

  ByteSink sink(out);
  sink.u32(kRTreeMagic);
  sink.u32(block_size);
  sink.u64(n);
  sink.u32(whole.start_chrom);
  sink.u32(whole.start_base);
  sink.u32(whole.end_chrom);
  sink.u32(whole.end_base);
  sink.u64(at);
  sink.u32(items_per_slot);
  sink.u32(0);
  // Where each node starts: levels are written from the root down, nodes left to right.
  std::vector<std::vector<std::uint64_t>> node_at(levels.size());
  std::uint64_t pos = at + kRTreeHeaderSize;
  for (std::size_t k = levels.size(); k-- > 0;) {
    const std::size_t item_size = k == 0 ? kRTreeLeafItemSize : kRTreeBranchItemSize;
    const std::size_t items = items_at(k);
    // An empty level still gets one node, so a tree without leaves is a root leaf with count 0.
    for (std::size_t node = 0; node < std::max<std::size_t>(nodes_for(items, block), 1); ++node) {
      node_at[k].push_back(pos);
      // A node is a 4-byte header plus its items, and the last node holds only those left. E.g.
      // 300 leaves at block 256 take 4 + 256*32 and 4 + 44*32 bytes.
      pos += kNodeHeaderSize + std::min(block, items - std::min(items, node * block)) * item_size;
    }
  }
  out.reserve(out.size() + (pos - at - kRTreeHeaderSize));
  LeafList::Reader reader(leaves);
  std::uint64_t offset = first_offset;  // of the next leaf's block
  for (std::size_t k = levels.size(); k-- > 0;) {
    const std::size_t items = items_at(k);
    for (std::size_t node = 0; node < node_at[k].size(); ++node) {
      const std::size_t first = node * block;
      const std::size_t count = std::min(block, items - std::min(items, first));
      sink.u8(k == 0 ? 1 : 0);
      sink.u8(0);
      sink.u16(static_cast<std::uint16_t>(count));
      for (std::size_t i = first; i < first + count; ++i) {
        if (k == 0) {
          const LeafList::Leaf leaf = reader.next();
          sink.u32(leaf.chrom);
          sink.u32(leaf.start);
          sink.u32(leaf.chrom);
          sink.u32(leaf.end);
          sink.u64(offset);
          sink.u64(leaf.size);
          // Blocks lie one after another in the file, so each offset is the one before it plus
          // that block's size.
          offset += leaf.size;
        } else {
          const Range& r = levels[k][i];
          sink.u32(r.start_chrom);
          sink.u32(r.start_base);
          sink.u32(r.end_chrom);
          sink.u32(r.end_base);
          // Branch item i covers node i of the level below, whose position was fixed in the first
          // pass.
          sink.u64(node_at[k - 1][i]);
        }
      }
    }
  }
}

void append_chrom_tree(std::vector<std::uint8_t>& out, std::uint64_t at, const ChromTable& chroms) {
  const std::size_t n = chroms.size();
  // The block size is the chromosome count, at most 256 and at least 1, so an empty table still
  // writes one node.
  const std::size_t block = std::clamp<std::size_t>(n, 1, 256);
  // Keys are as wide as the longest name, and at least one byte.
  const std::size_t key_size = std::max<std::size_t>(chroms.longest_name(), 1);
  const std::size_t item_size = key_size + 8;
  const std::size_t node_size = kNodeHeaderSize + block * item_size;

  ByteSink sink(out);
  sink.u32(kChromTreeMagic);
  sink.u32(static_cast<std::uint32_t>(block));
  sink.u32(static_cast<std::uint32_t>(key_size));
  sink.u32(8);
  sink.u64(n);
  // These 8 zero bytes fill the header to its 32 bytes.
  sink.u64(0);

  // Level 0 lists the chromosomes; item i of level k above stands for the nodes under it, whose
  // first chromosome is i * block^k.
  std::vector<std::size_t> items{n};
  std::vector<std::size_t> stride{1};
  // E.g. 70000 chromosomes at block 256 give levels of 70000, 274 and 2 items with strides 1, 256
  // and 65536, so item 1 of the top level names chromosome 65536.
  while (items.back() > block) {
    items.push_back(nodes_for(items.back(), block));
    stride.push_back(stride.back() * block);
  }
  std::vector<std::uint64_t> level_at(items.size());
  std::uint64_t pos = at + kChromTreeHeaderSize;
  for (std::size_t k = items.size(); k-- > 0;) {
    level_at[k] = pos;
    // Every node takes the full node_size, so node j of level k lies at level_at[k] + j *
    // node_size.
    pos += std::max<std::size_t>(nodes_for(items[k], block), 1) * node_size;
  }
  out.reserve(out.size() + (pos - at - kChromTreeHeaderSize));
  std::vector<std::uint8_t> key(key_size);
  for (std::size_t k = items.size(); k-- > 0;) {
    const std::size_t nodes = std::max<std::size_t>(nodes_for(items[k], block), 1);
    for (std::size_t node = 0; node < nodes; ++node) {
      const std::size_t first = node * block;
      const std::size_t count = std::min(block, items[k] - std::min(items[k], first));
      sink.u8(k == 0 ? 1 : 0);
      sink.u8(0);
      sink.u16(static_cast<std::uint16_t>(count));
      for (std::size_t i = first; i < first + count; ++i) {
        // A branch item's key is the name of the first chromosome under it.
        const std::size_t id = i * stride[k];
        const std::string_view name = chroms.name(id);
        std::fill(key.begin(), key.end(), 0);
        // The key is zeroed first, so a shorter name is zero-padded; every name fits because the
        // key is as wide as the longest name.
        std::memcpy(key.data(), name.data(), name.size());
        sink.bytes(key.data(), key.size());
        if (k == 0) {
          sink.u32(static_cast<std::uint32_t>(id));
          sink.u32(chroms.length(id));
        } else {
          // Item i of level k points at node i of level k-1, whose first item is item i*block of
          // that level.
          sink.u64(level_at[k - 1] + i * node_size);
        }
      }
      // A short last node is padded to full size so that the positions computed above hold.
      sink.zeros((block - count) * item_size);
    }
  }
}

}  // namespace platform::bigwig

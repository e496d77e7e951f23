#include "platform/bigwig/block_index.hpp"

#include <algorithm>

#include "platform/bigwig/format.hpp"
#include "platform/bigwig/node_spans.hpp"
#include "platform/fs/file_io.hpp"

namespace platform::bigwig {

namespace {

// Deeper trees would index more blocks than any file can hold; a deeper walk means a damaged file.
constexpr int kMaxDepth = 32;
constexpr std::string_view kOverlap = "bigWig index node points backwards or overlaps another";

class TreeWalk {
 public:
  TreeWalk(int fd, std::uint64_t file_size) : fd_(fd), file_size_(file_size) {}

  // Reads the node at `offset`, pointed to from a node whose bytes end at `parent_end`.
  Result<> node(std::uint64_t parent_end, std::uint64_t offset, int depth) {
    if (depth > kMaxDepth) return fail("bigWig index is too deep");
    if (offset < parent_end) return fail(std::string(kOverlap));
    if (offset > file_size_ || file_size_ - offset < kNodeHeaderSize) {
      return fail("bigWig index node lies outside the file");
    }
    std::uint8_t head[kNodeHeaderSize];
    if (auto r = read_exact_at(fd_, as_writable_chars(head), offset); !r) return r;
    const bool leaf = head[0] != 0;
    const std::size_t count = load_u16(head + 2);
    const std::size_t item_size = leaf ? kRTreeLeafItemSize : kRTreeBranchItemSize;
    const std::uint64_t items_at = offset + kNodeHeaderSize;
    if (file_size_ - items_at < count * item_size) {
      return fail("bigWig index node lies outside the file");
    }
    const std::uint64_t end = items_at + count * item_size;
    if (!spans_.take(offset, end)) return fail(std::string(kOverlap));
    std::vector<std::uint8_t> items(count * item_size);
    if (auto r = read_exact_at(fd_, as_writable_chars(items), items_at); !r) return r;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = items.data() + i * item_size;
      if (leaf) {
        blocks_.push_back({position_key(load_u32(p), load_u32(p + 4)),
                           position_key(load_u32(p + 8), load_u32(p + 12)), load_u64(p + 16),
                           load_u64(p + 24)});
      } else if (auto r = node(end, load_u64(p + 16), depth + 1); !r) {
        return r;
      }
    }
    return {};
  }

  std::vector<BlockRef> take() { return std::move(blocks_); }

 private:
  int fd_;
  std::uint64_t file_size_;
  NodeSpans spans_;
  std::vector<BlockRef> blocks_;
};

}  // namespace

Result<BlockIndex> BlockIndex::load(int fd, std::uint64_t file_size, std::uint64_t index_offset) {
  if (index_offset > file_size || file_size - index_offset < kRTreeHeaderSize) {
    return fail("bigWig index lies outside the file");
  }
  std::uint8_t header[kRTreeHeaderSize];
  if (auto r = read_exact_at(fd, as_writable_chars(header), index_offset); !r)
    return fail(std::move(r.error()));
  if (load_u32(header) != kRTreeMagic) return fail("bigWig index has a wrong magic number");
  TreeWalk walk(fd, file_size);
  const std::uint64_t root = index_offset + kRTreeHeaderSize;
  if (auto r = walk.node(root, root, 0); !r) {
    return fail(std::move(r.error()));
  }
  return BlockIndex(walk.take());
}

BlockIndex::BlockIndex(std::vector<BlockRef> blocks) : blocks_(std::move(blocks)) {
  // Well-formed files list blocks in order already; a stable sort keeps them as they are and
  // makes the binary search sound for any file.
  std::stable_sort(blocks_.begin(), blocks_.end(),
                   [](const BlockRef& a, const BlockRef& b) { return a.start_key < b.start_key; });
  reach_.reserve(blocks_.size());
  std::uint64_t reach = 0;
  for (const BlockRef& b : blocks_) {
    reach = std::max(reach, b.end_key);
    reach_.push_back(reach);
  }
}

std::pair<std::size_t, std::size_t> BlockIndex::candidates(std::uint64_t query_start,
                                                           std::uint64_t query_end) const {
  // Blocks that start before the query's end form a prefix; among them, those that can still
  // reach past the query's start begin where the running maximum of ends first passes it.
  const auto last = std::partition_point(
      blocks_.begin(), blocks_.end(), [&](const BlockRef& b) { return b.start_key < query_end; });
  const auto first = std::partition_point(reach_.begin(), reach_.end(),
                                          [&](std::uint64_t r) { return r <= query_start; });
  const std::size_t lo = static_cast<std::size_t>(first - reach_.begin());
  const std::size_t hi = static_cast<std::size_t>(last - blocks_.begin());
  return {std::min(lo, hi), hi};
}

}  // namespace platform::bigwig

// The data R-tree of a bigWig file, read whole into memory and searched by binary search.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"

namespace platform::bigwig {

// One leaf item: the block at `offset` (`size` bytes on disk) holds data in
// [start_key, end_key) of (chromId, base) positions (see position_key).
struct BlockRef {
  std::uint64_t start_key = 0;
  std::uint64_t end_key = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

class BlockIndex {
 public:
  // Reads every node of the tree whose header is at `index_offset`. Every node must lie inside
  // the file's `file_size` bytes, after the node that points to it and apart from every other
  // node; the depth is bounded. So the index kept is never much larger than the file.
  static Result<BlockIndex> load(int fd, std::uint64_t file_size, std::uint64_t index_offset);

  // An index of no blocks (a file without data index).
  BlockIndex() = default;

  // The blocks whose range overlaps [(chrom, start), (chrom, end)), in file order, are those
  // of [first, last) that satisfy overlaps(); the range is found by binary search.
  std::pair<std::size_t, std::size_t> candidates(std::uint64_t query_start,
                                                 std::uint64_t query_end) const;
  const BlockRef& block(std::size_t i) const { return blocks_[i]; }
  std::size_t size() const { return blocks_.size(); }

 private:
  explicit BlockIndex(std::vector<BlockRef> blocks);

  std::vector<BlockRef> blocks_;      // sorted by start_key, ties in tree order
  std::vector<std::uint64_t> reach_;  // reach_[i] = largest end_key of blocks_[0..i]
};

}  // namespace platform::bigwig

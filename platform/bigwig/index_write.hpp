// Encoding the two kinds of index of a bigWig file: the R-tree over blocks and the chromosome
// B+ tree.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::bigwig {

// One block as the R-tree lists it: its range of (chromId, base) and where it lies in the file.
struct IndexLeaf {
  std::uint32_t start_chrom = 0;
  std::uint32_t start_base = 0;
  std::uint32_t end_chrom = 0;
  std::uint32_t end_base = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Appends the header and nodes of an R-tree over `leaves` (in file order) to `out`, whose first
// appended byte lands at file offset `at`. Nodes hold at most `block_size` children; they are
// written root first, level by level, without padding.
void append_rtree(std::vector<std::uint8_t>& out, std::uint64_t at,
                  std::span<const IndexLeaf> leaves, std::uint32_t block_size,
                  std::uint32_t items_per_slot);

struct ChromTreeEntry {
  std::string name;
  std::uint32_t id = 0;
  std::uint32_t length = 0;
};

// Appends a chromosome B+ tree over `chroms` (sorted by name bytes, ids 0, 1, ...) to `out`,
// placed at file offset `at`. Block size min(256, n); every node is padded to full size with
// zeros, which readers that locate leaves by position rely on.
void append_chrom_tree(std::vector<std::uint8_t>& out, std::uint64_t at,
                       std::span<const ChromTreeEntry> chroms);

}  // namespace platform::bigwig

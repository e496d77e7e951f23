// Encoding the two kinds of index of a bigWig file: the R-tree over blocks and the chromosome
// B+ tree.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/bigwig/chrom_table.hpp"
#include "platform/bigwig/leaf_list.hpp"

namespace platform::bigwig {

// Appends the header and nodes of an R-tree over `leaves`, whose first block lies at file offset
// `first_offset`, to `out`, whose first appended byte lands at file offset `at`. Nodes hold at
// most `block_size` children; they are written root first, level by level, without padding.
void append_rtree(std::vector<std::uint8_t>& out, std::uint64_t at, const LeafList& leaves,
                  std::uint64_t first_offset, std::uint32_t block_size,
                  std::uint32_t items_per_slot);

// Appends a chromosome B+ tree over `chroms` (sorted by name bytes) to `out`,
// placed at file offset `at`. Block size min(256, n); every node is padded to full size with
// zeros, which readers that locate leaves by position rely on.
void append_chrom_tree(std::vector<std::uint8_t>& out, std::uint64_t at, const ChromTable& chroms);

}  // namespace platform::bigwig

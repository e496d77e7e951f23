// Reading the chromosome B+ tree of a bigWig file: every leaf item in key order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error/error.hpp"

namespace platform::bigwig {

struct ChromTreeItem {
  std::string name;
  std::uint32_t id = 0;
  std::uint32_t length = 0;
};

// Reads the tree whose header is at `offset`. A wrong magic, a key size of 0, a value size other
// than 8, a node before the node that points to it or sharing bytes with another, a tree too deep
// or an item count other than the header's fail with "InvalidChroms"; a node past the end of the
// file fails with the read error.
Result<std::vector<ChromTreeItem>> read_chrom_tree(int fd, std::uint64_t file_size,
                                                   std::uint64_t offset);

}  // namespace platform::bigwig

// The BAM header's reference sequences, in header order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error/error.hpp"

namespace velkin {

struct ChromEntry {
  std::string name;          // the header's name: UTF-8 without spaces or control characters
  std::uint32_t length = 0;  // low 32 bits of the header length
};

// Entry i describes the reference with header index (tid) i; no two have one name.
using ChromList = std::vector<ChromEntry>;

// The references of the BAM file's header, in header order, lengths cut to their low 32 bits. The
// index file must be there and readable but is not read: a damaged index is reported by the BAI
// reader in its own words. A failure to open the file reads "opening BAM {path}" over its cause;
// a name that is not UTF-8 text, holds a space or a control character, or is given to two
// references fails, naming it. The header itself (its text above all, megabytes on an assembly of
// many scaffolds) is let go.
platform::Result<ChromList> read_chrom_list(const std::string& bam_path);

}  // namespace velkin

// The per-reference read counts that a BAI index keeps in its metadata pseudo-bins.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/error/error.hpp"

namespace velkin {

// The bin number that BAI files reserve for a reference's metadata instead of read chunks.
inline constexpr std::uint32_t kBaiMetadataBin = 37450;

// What one index reference says about itself; the bins and linear offsets are checked but not kept.
struct BaiReferenceStats {
  bool has_metadata = false;
  std::uint64_t mapped = 0;
  std::uint64_t unmapped = 0;
};

// Reads a whole BAI index from the open file `fd` in one pass through an 8,192-byte buffer and
// returns the statistics of every index reference in index order. Errors carry no path: the
// caller adds it. A file cut short fails with "failed to fill whole buffer".
platform::Result<std::vector<BaiReferenceStats>> read_bai_stats(int fd);

}  // namespace velkin

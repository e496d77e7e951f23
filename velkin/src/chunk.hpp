// Work items of the counting pool and what each yields.
#pragma once

#include <cstdint>
#include <string>

namespace velkin {

// A run of whole bins of one reference: start is a multiple of the bin size, start < end <=
// chrom_len.
struct Chunk {
  std::string chrom;
  std::uint64_t tid = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t chrom_len = 0;
};

// A chunk's finished bedGraph lines, possibly empty.
struct ChunkResult {
  std::string text;
};

}  // namespace velkin

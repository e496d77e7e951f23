// The work item of the counting pool: a run of whole bins of one reference.
#pragma once

#include <cstdint>
#include <string_view>

namespace velkin {

// A run of whole bins of one reference: start is a multiple of the bin size, start < end <=
// chrom_len. The name is borrowed from the run's ChromList, which outlives every chunk: a copy per
// chunk would cost an allocation each on assemblies of many scaffolds.
struct Chunk {
  std::string_view chrom;
  std::uint64_t tid = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t chrom_len = 0;
};

}  // namespace velkin

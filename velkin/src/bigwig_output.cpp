#include "track_output.hpp"

namespace velkin {

platform::Result<> write_bigwig(const std::string&, const ChromList&, std::span<const ChunkResult>) {
  return platform::fail("bigWig output is not available in this build yet");
}

}  // namespace velkin

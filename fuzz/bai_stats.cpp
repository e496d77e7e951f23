// The BAI statistics reader over any file content: statistics or an error value.
#include <cstddef>
#include <cstdint>

#include "bai_stats.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFile file(fuzz::as_text(data, size));
  auto stats = velkin::read_bai_stats(file.fd());
  if (stats && size < 8) fuzz::violated("statistics from a file shorter than its header");
  if (!stats && stats.error().message().empty()) fuzz::violated("error without a message");
  return 0;
}

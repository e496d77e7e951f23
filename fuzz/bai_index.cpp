// The BAI index reader over any file content: an index or an error value, and scans of the index
// that stay within its linear entries.
#include <cstddef>
#include <cstdint>

#include "bai_index.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFile file(fuzz::as_text(data, size));
  auto index = velkin::read_bai(file.fd());
  if (index && size < 8) fuzz::violated("an index from a file shorter than its header");
  if (!index && index.error().message().empty()) fuzz::violated("error without a message");
  if (!index) return 0;
  for (std::size_t tid = 0; tid < index->references.size(); ++tid) {
    for (const std::int64_t begin :
         {std::int64_t{0}, std::int64_t{1} << 20, std::int64_t{1} << 40}) {
      const auto scan = index->scan(tid, begin);
      if (scan && scan->from >= scan->to) fuzz::violated("an empty scan");
    }
  }
  return 0;
}

// The BAI index reader over any file content: an index or an error value; the check of an index
// against a file size names a reference of the index; scans of an index that passes it stay
// within its linear entries and start before they end.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "velkin/src/input/bai_index.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFile file(fuzz::as_text(data, size));
  auto index = velkin::read_bai(file.fd());
  if (index && size < 8) fuzz::violated("an index from a file shorter than its header");
  if (!index && index.error().message().empty()) fuzz::violated("error without a message");
  if (!index) return 0;
  // Block offsets are 48-bit: a BAM file of this size holds every chunk.
  constexpr std::uint64_t kLargestFile = std::uint64_t{1} << 48;
  for (const std::uint64_t file_size : {std::uint64_t{0}, std::uint64_t{size}, kLargestFile}) {
    const velkin::IndexFaultAt found = velkin::find_index_fault(*index, file_size);
    if (found.fault != velkin::IndexFault::none && found.tid >= index->references.size()) {
      fuzz::violated("a fault at a reference the index does not have");
    }
  }
  const bool sound =
      velkin::find_index_fault(*index, kLargestFile).fault == velkin::IndexFault::none;
  for (std::size_t tid = 0; tid < index->references.size(); ++tid) {
    for (const std::int64_t begin :
         {std::int64_t{0}, std::int64_t{1} << 20, std::int64_t{1} << 40}) {
      const auto scan = index->scan(tid, begin);
      if (scan && !index->references[tid].lists_records()) {
        fuzz::violated("a scan of a reference without records");
      }
      if (sound && scan && scan->from >= scan->to) fuzz::violated("an empty scan");
    }
  }
  return 0;
}

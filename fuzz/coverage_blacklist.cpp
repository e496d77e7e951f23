// velkin's blacklist reader over any file content, then overlap queries against what it read.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "velkin/src/input/blacklist.hpp"

// Checks, for each chromosome name on a fixed list, that the intervals read come sorted by start
// and that overlaps() agrees with a brute-force test against every interval of that name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::TempInput input("blacklist.bed");
  auto blacklist = velkin::read_blacklist(input.write(fuzz::as_text(data, size)));
  // Unreadable content is not a finding here; only what the reader accepts gets queried.
  if (!blacklist) return 0;
  constexpr std::uint32_t kQueries[][2] = {
      {0, 1}, {0, 100}, {99, 101}, {1000, 2000}, {4294967294u, 4294967295u}, {5, 5}};
  for (const char* chrom : {"chr1", "chr2", "chrX", "1", ""}) {
    const auto intervals = blacklist->intervals(chrom);
    for (std::size_t i = 1; i < intervals.size(); ++i) {
      if (intervals[i - 1].start > intervals[i].start) fuzz::violated("intervals out of order");
    }
    for (const auto& [start, end] : kQueries) {
      bool expected = false;
      for (const auto& interval : intervals) {
        // Half-open test: [99,101) meets [100,200) since 100 < 101 and 99 < 200, while [0,100)
        // does not.
        expected = expected || (interval.start < end && start < interval.end);
      }
      if (blacklist->overlaps(chrom, start, end) != expected) {
        fuzz::violated("overlap answer differs from a linear scan");
      }
    }
  }
  return 0;
}

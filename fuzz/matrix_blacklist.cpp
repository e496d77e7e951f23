// orsimo's blacklist over any file content: merged intervals or an error value, then the filter.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "orsimo/src/regions/blacklist.hpp"

// Returns 0 on every path; a broken rule ends the run only through fuzz::violated.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::TempInput input("blacklist.bed");
  // The input is static, so every run reuses the same file. A read that fails gives an error
  // value, and the run stops at the next line with nothing checked.
  auto blacklist = orsimo::read_blacklist(input.write(fuzz::as_text(data, size)));
  if (!blacklist) return 0;
  for (const auto& [chrom, intervals] : *blacklist) {
    for (std::size_t i = 0; i < intervals.size(); ++i) {
      if (intervals[i].start >= intervals[i].end) fuzz::violated("an empty merged interval");
      // Merged intervals must be strictly apart. For example, [0,10) followed by [10,20) touches
      // and should have been merged into one.
      if (i > 0 && intervals[i].start <= intervals[i - 1].end) {
        fuzz::violated("merged intervals that touch or overlap");
      }
    }
  }
  std::vector<orsimo::Region> regions;
  // Chromosome names both with and without the chr prefix meet the blacklist's keys. Starts up to
  // 1 << 30 with 100-base blocks probe the filter near the origin and far out.
  for (const char* chrom : {"chr1", "1", "chrX", "X"}) {
    for (std::int64_t start : {0, 50, 1000, 1 << 30}) {
      regions.push_back(orsimo::Region{.chrom = chrom, .blocks = {{start, start + 100}}});
    }
  }
  const auto kept = orsimo::filter_blacklisted(std::move(regions), *blacklist);
  (void)orsimo::interval_count(*blacklist);
  (void)kept;
  return 0;
}

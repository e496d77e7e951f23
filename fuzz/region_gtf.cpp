// GTF/GFF region files over any content: transcripts with their exons, or an error value.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "orsimo/src/regions/gtf_reader.hpp"
#include "region_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::TempInput input("regions.gtf");
  orsimo::RegionList list;
  auto read = orsimo::read_gtf_file(input.write(fuzz::as_text(data, size)), true, list);
  if (!read) return 0;
  fuzz::check_regions(list);
  return 0;
}

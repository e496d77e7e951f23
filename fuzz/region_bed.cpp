// BED region files over any content, plain and with BED12 blocks (--metagene); the first byte
// chooses the mode and whether the file is the run's only one.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "orsimo/src/regions/bed_reader.hpp"
#include "region_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::TempInput input("regions.bed");
  if (size == 0) return 0;
  const bool metagene = (data[0] & 1) != 0;
  const bool single_file = (data[0] & 2) != 0;
  orsimo::RegionList list;
  auto read = orsimo::read_bed_file(input.write(fuzz::as_text(data + 1, size - 1)), single_file,
                                    metagene, list);
  if (!read) return 0;
  if (list.groups.empty()) fuzz::violated("no group label after a read");
  fuzz::check_regions(list);
  return 0;
}

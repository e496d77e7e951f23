// The bigWig reader over any file content: open, then values queries over every chromosome.
// The answer to a query must not depend on what earlier queries left in the reader's caches: a
// window asked again after a query inside it gives the same values. (A narrower query may see
// other values than a wider one when a damaged index misstates what its blocks cover.)
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/bigwig/reader.hpp"

namespace {

constexpr std::uint32_t kMaxWindow = 1 << 16;
constexpr std::size_t kMaxChroms = 8;

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::TempInput input("track.bw");
  auto reader = platform::bigwig::Reader::open(input.write(fuzz::as_text(data, size)));
  if (!reader) return 0;
  const auto chroms = reader->chroms();  // a copy: queries must not change the list
  std::vector<float> whole, part, again;
  for (std::size_t c = 0; c < std::min(chroms.size(), kMaxChroms); ++c) {
    const auto& chrom = chroms[c];
    if (chrom.length == 0) continue;
    // The start of the chromosome and its end, each at most one window long.
    for (std::uint32_t start : {0u, chrom.length - std::min(chrom.length, kMaxWindow)}) {
      const std::uint32_t end = start + std::min(chrom.length - start, kMaxWindow);
      whole.assign(end - start, 0.0f);
      const bool whole_read = reader->values(chrom.name, start, end, whole).has_value();
      const std::uint32_t from = start + (end - start) / 3;
      const std::uint32_t to = std::max(from + 1, end - (end - start) / 4);
      part.assign(to - from, 0.0f);
      (void)reader->values(chrom.name, from, to, part);
      again.assign(end - start, 0.0f);
      const bool again_read = reader->values(chrom.name, start, end, again).has_value();
      if (whole_read != again_read) fuzz::violated("a query failed once and not the other time");
      if (!whole_read) continue;
      for (std::size_t i = 0; i < whole.size(); ++i) {
        if (!same_bits(whole[i], again[i])) fuzz::violated("a query repeated gives other values");
      }
    }
  }
  if (reader->chroms().size() != chroms.size()) fuzz::violated("queries changed the chromosomes");
  float one = 0.0f;
  (void)reader->values("no such chromosome", 0, 1, std::span<float>(&one, 1));
  return 0;
}

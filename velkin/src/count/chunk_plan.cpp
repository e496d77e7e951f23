/*
 * Turns the reference list, and an optional region, into chunks of whole bins on a grid of the bin
 * size from base 0, in reference order. group_chunks then cuts that list into work items of
 * consecutive chunks. The items are spans into the planned vector, so that vector must outlive
 * them and must not be resized while they are in use.
 */
#include "velkin/src/count/chunk_plan.hpp"

#include <algorithm>

namespace velkin {
namespace {

// Emits [s, min(limit, s + chunk_len)) for s = first, first + chunk_len, ... while s < limit.
void add_chunks(std::vector<Chunk>& chunks, const ChromEntry& entry, std::uint64_t tid,
                std::uint64_t first, std::uint64_t limit, std::uint64_t chunk_len) {
  // 64-bit steps: a chunk end near 2^32 must not wrap around and restart the loop.
  for (std::uint64_t s = first; s < limit; s += chunk_len) {
    chunks.push_back(Chunk{
        .chrom = entry.name,
        .tid = tid,
        .start = static_cast<std::uint32_t>(s),
        .end = static_cast<std::uint32_t>(std::min(limit, s + chunk_len)),
        .chrom_len = entry.length,
    });
  }
}

}  // namespace

std::vector<Chunk> plan_chunks(const ChromList& chroms, const std::optional<RegionFilter>& region,
                               std::uint32_t bin_size) {
  // A bin size of 0 is refused before planning; max() only keeps the arithmetic defined.
  const std::uint64_t bin = std::max<std::uint32_t>(bin_size, 1);
  // Chunk length is the largest multiple of the bin that fits the target, or the bin itself when
  // it is longer: bin 3 gives 3 * 1,666,666 = 4,999,998, bin 50 gives exactly 5,000,000.
  const std::uint64_t chunk_len =
      bin_size > TARGET_CHUNK_LEN ? bin_size : bin * (TARGET_CHUNK_LEN / bin);
  std::vector<Chunk> chunks;
  // One chunk per reference is only a starting size: longer references push more and empty ones
  // push none.
  if (!region) chunks.reserve(chroms.size());
  for (std::size_t tid = 0; tid < chroms.size(); ++tid) {
    const ChromEntry& entry = chroms[tid];
    if (!region) {
      add_chunks(chunks, entry, tid, 0, entry.length, chunk_len);
      continue;
    }
    // The loop continues instead of stopping, so every reference bearing the region's name is
    // planned.
    if (entry.name != region->chrom) continue;
    const std::uint64_t start = region->start.value_or(0);
    // The start drops to its bin's first base so that chunks stay on the grid: start 120 with bin
    // 50 gives 100. A limit at or before that point yields no chunks.
    const std::uint64_t first = start - start % bin;
    const std::uint64_t limit =
        region->end ? std::min<std::uint64_t>(entry.length, *region->end) : entry.length;
    add_chunks(chunks, entry, tid, first, limit, chunk_len);
  }
  return chunks;
}

std::vector<std::span<const Chunk>> group_chunks(std::span<const Chunk> chunks,
                                                 std::size_t max_chunks) {
  std::vector<std::span<const Chunk>> items;
  std::size_t first = 0;
  std::uint64_t bases = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const std::uint64_t length = chunks[i].end - chunks[i].start;
    // The i > first test puts at least one chunk in each item, so a chunk longer than the target
    // still forms an item alone. With max_chunks 0 the count test never fires, and only the base
    // total splits items: chunks of 3M and 3M bases go to separate items, since 6M exceeds the
    // target.
    if (i > first && (i - first == max_chunks || bases + length > TARGET_CHUNK_LEN)) {
      items.push_back(chunks.subspan(first, i - first));
      first = i;
      bases = 0;
    }
    bases += length;
  }
  // The last open run is not closed inside the loop.
  if (first < chunks.size()) items.push_back(chunks.subspan(first));
  return items;
}

}  // namespace velkin

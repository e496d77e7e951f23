// The --region option and the plan of chunks of whole bins along the references.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "velkin/src/count/chunk.hpp"
#include "velkin/src/input/chrom_list.hpp"

namespace velkin {

// The chunk length the plan aims at: bounds the counts one task holds and gives the pool many
// tasks.
inline constexpr std::uint32_t TARGET_CHUNK_LEN = 5'000'000;

// --region: one reference, or an interval [start, end) of it (0-based, end exclusive, neither
// checked).
struct RegionFilter {
  std::string chrom;
  std::optional<std::uint32_t> start;
  std::optional<std::uint32_t> end;
};

// Chunks of whole bins in header order, each at most about TARGET_CHUNK_LEN bases, on a grid of
// `bin_size` bases from base 0 of every reference. The chunks borrow their names from `chroms`.
std::vector<Chunk> plan_chunks(const ChromList& chroms, const std::optional<RegionFilter>& region,
                               std::uint32_t bin_size);

// The work items of the counting pool: runs of consecutive chunks, each of at most `max_chunks`
// chunks and, beyond its first chunk, at most TARGET_CHUNK_LEN bases in all. Small references
// then come many to an item, so that one thread queries neighbouring parts of the file one after
// another instead of every thread touching every part.
std::vector<std::span<const Chunk>> group_chunks(std::span<const Chunk> chunks,
                                                 std::size_t max_chunks);

}  // namespace velkin

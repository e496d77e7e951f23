// The zone layout of one region: which genomic bases feed which columns of its row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "orsimo/src/params.hpp"
#include "orsimo/src/regions/region.hpp"

namespace orsimo {

// One part of a layout: a flank, an unscaled end, the body, or one side of a reference point.
struct Zone {
  std::vector<Interval> intervals;  // genomic order
  std::uint64_t bins = 0;           // columns this zone yields
};

struct ZoneLayout {
  std::vector<Zone> zones;  // genomic order: 5 for scale-regions, 2 for reference-point
  std::int64_t leading_nan = 0;
  std::int64_t trailing_nan = 0;
};

struct BlockSplit {
  std::vector<Interval> head;
  std::vector<Interval> middle;
  std::vector<Interval> tail;
  std::int64_t head_missing = 0;
  std::int64_t tail_missing = 0;
};

// Takes the first `head` and the last `tail` bases along the blocks (head first).
BlockSplit split_blocks(std::span<const Interval> blocks, std::int64_t head, std::int64_t tail);

// The layout of `region`, or nothing in scale-regions mode when its body is shorter than one bin.
std::optional<ZoneLayout> build_zone_layout(const Region& region, const Params& params);

}  // namespace orsimo

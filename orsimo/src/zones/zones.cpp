/*
 * Turns a region's blocks into the zones whose bins make up its columns. With a positive body
 * length, the scaled layout has five zones: upstream flank, unscaled 5' part, a body squeezed into
 * a fixed bin count, unscaled 3' part and downstream flank, mirrored on the minus strand.
 * Otherwise, the point layout has two zones around the reference point. These are padded with
 * bases outside the region, or with nan_after_end left short and counted as NaN columns.
 * split_blocks carves the head and tail bases off the blocks for both layouts.
 */
#include "orsimo/src/zones/zones.hpp"

#include <algorithm>
#include <limits>

#include "orsimo/src/regions/coordinates.hpp"

namespace orsimo {
namespace {

enum class Side { Left, Right };

std::int64_t length_of(std::span<const Interval> intervals) {
  std::int64_t total = 0;
  for (const Interval& iv : intervals) total = add_clamped(total, sub_clamped(iv.end, iv.start));
  return total;
}

// The whole bins in `length` bases; none in a length below one base, even a negative one.
std::uint64_t whole_bins(std::int64_t length, std::uint64_t bin_size) {
  // E.g. 250 bases with bin size 100 give 2 bins, and all 250 bases are spread over them.
  return length >= 1 ? static_cast<std::uint64_t>(length) / bin_size : 0;
}

std::uint64_t bins_of(std::span<const Interval> intervals, std::uint64_t bin_size) {
  return whole_bins(length_of(intervals), bin_size);
}

// The flank ends right at `start` and may reach below 0; a length below 1 gives neither an
// interval nor bins.
Zone flank_before(std::int64_t start, std::int64_t length, std::uint64_t bin_size) {
  Zone zone;
  if (length >= 1) zone.intervals.push_back({sub_clamped(start, length), start});
  zone.bins = whole_bins(length, bin_size);
  return zone;
}

// Mirror of flank_before on the far side: the interval begins at `end`.
Zone flank_after(std::int64_t end, std::int64_t length, std::uint64_t bin_size) {
  Zone zone;
  if (length >= 1) zone.intervals.push_back({end, add_clamped(end, length)});
  zone.bins = whole_bins(length, bin_size);
  return zone;
}

// The lengths below 2^63 (check_params); the bin size may be any positive 64-bit number.
struct Lengths {
  std::int64_t up, down, body, u5, u3;
  std::uint64_t bin;
};

Lengths lengths_of(const Params& params) {
  return {static_cast<std::int64_t>(params.upstream),
          static_cast<std::int64_t>(params.downstream),
          static_cast<std::int64_t>(params.body),
          static_cast<std::int64_t>(params.unscaled_5_prime),
          static_cast<std::int64_t>(params.unscaled_3_prime),
          params.bin_size};
}

std::optional<ZoneLayout> scaled_layout(const Region& region, const Lengths& n, bool minus) {
  const std::int64_t start = region.blocks.front().start;
  const std::int64_t end = region.blocks.back().end;
  // On the minus strand the 3' unscaled part lies at the low coordinates, so head and tail swap,
  // as do the flanks: the upstream flank comes after the end.
  const std::int64_t head = minus ? n.u3 : n.u5;
  const std::int64_t tail = minus ? n.u5 : n.u3;
  BlockSplit split = split_blocks(region.blocks, head, tail);
  // A middle too short for one whole bin yields no layout at all, rather than a body of empty
  // bins.
  if (bins_of(split.middle, n.bin) == 0) return std::nullopt;

  ZoneLayout layout;
  layout.zones.reserve(5);
  layout.zones.push_back(flank_before(start, minus ? n.down : n.up, n.bin));
  // The head and tail bin counts follow from the requested lengths, not from what split_blocks
  // found, so a short region keeps its column count while those zones cover fewer bases.
  layout.zones.push_back({std::move(split.head), whole_bins(head, n.bin)});
  // The body's bins come from the body length whatever the middle's size: e.g. body 1000 and bin
  // 10 give 100 bins, each covering 50 bases of a 5000-base middle.
  layout.zones.push_back({std::move(split.middle), whole_bins(n.body, n.bin)});
  layout.zones.push_back({std::move(split.tail), whole_bins(tail, n.bin)});
  layout.zones.push_back(flank_after(end, minus ? n.up : n.down, n.bin));
  return layout;
}

// Cuts the center of the blocks: the first half holds the first T / 2 bases along them.
std::pair<std::vector<Interval>, std::vector<Interval>> center_halves(
    std::span<const Interval> blocks) {
  // E.g. blocks [0, 10) and [20, 25) hold 15 bases, so middle is 7: the first block is cut at 7,
  // giving [0, 7) and then [7, 10), [20, 25).
  const std::int64_t middle = length_of(blocks) / 2;
  std::vector<Interval> first, second;
  std::int64_t passed = 0;
  for (const Interval& block : blocks) {
    // Once the middle is passed, every remaining block goes whole to the second half.
    if (passed >= middle) {
      second.push_back(block);
      continue;
    }
    const std::int64_t reached = add_clamped(passed, sub_clamped(block.end, block.start));
    if (reached < middle) {
      first.push_back(block);
    } else {
      // `cut` is the coordinate where the running count reaches the middle; a block ending exactly
      // there goes whole to the first half.
      const std::int64_t cut = sub_clamped(block.end, sub_clamped(reached, middle));
      if (block.start < cut) first.push_back({block.start, cut});
      if (cut < block.end) second.push_back({cut, block.end});
    }
    passed = reached;
  }
  return {std::move(first), std::move(second)};
}

// Keeps only the last `wanted` bases of a list longer than that.
void keep_last(std::vector<Interval>& intervals, std::int64_t wanted) {
  if (length_of(intervals) <= wanted) return;
  std::int64_t counted = 0;
  // Walks backward: e.g. [0, 10), [20, 25) with wanted 8 counts 5, then trims the first interval
  // to [7, 10).
  for (std::size_t i = intervals.size(); i-- > 0;) {
    const std::int64_t length = sub_clamped(intervals[i].end, intervals[i].start);
    if (add_clamped(counted, length) >= wanted) {
      // An interval that exactly completes the count is kept whole.
      if (add_clamped(counted, length) > wanted)
        intervals[i].start = sub_clamped(intervals[i].end, sub_clamped(wanted, counted));
      intervals.erase(intervals.begin(), intervals.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
    counted = add_clamped(counted, length);
  }
}

// Keeps only the first `wanted` bases of a list longer than that.
void keep_first(std::vector<Interval>& intervals, std::int64_t wanted) {
  // E.g. [0, 10), [20, 25) with wanted 12 becomes [0, 10), [20, 22).
  if (length_of(intervals) <= wanted) return;
  std::int64_t counted = 0;
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    counted = add_clamped(counted, sub_clamped(intervals[i].end, intervals[i].start));
    if (counted >= wanted) {
      if (counted > wanted)
        intervals[i].end = sub_clamped(intervals[i].end, sub_clamped(counted, wanted));
      intervals.resize(i + 1);
      return;
    }
  }
}

// A part of the region's blocks that should hold `wanted` bases on one side of the reference point.
struct BlockPart {
  std::vector<Interval> intervals;
  std::int64_t wanted = 0;
  // How many of the wanted bases the blocks lacked.
  std::int64_t missing = 0;
  // Where the lacking bases would lie: Left before the region's start, Right after its end.
  Side side = Side::Left;
};

// Completes a short block part with the bases just outside the region, or, with --nanAfterEnd,
// keeps it short and counts the columns it cannot fill as NaN on its side.
Zone finish_block_part(BlockPart part, const Region& region, const Lengths& n, bool nan_after_end,
                       ZoneLayout& layout) {
  Zone zone;
  zone.intervals = std::move(part.intervals);
  // On the left the missing bases go before the region's first block. On the right they extend the
  // last interval, which then ends at the region's end, or they form a new interval when the part
  // is empty.
  if (part.missing > 0 && !nan_after_end) {
    if (part.side == Side::Left) {
      const std::int64_t start = region.blocks.front().start;
      zone.intervals.insert(zone.intervals.begin(),
                            Interval{sub_clamped(start, part.missing), start});
    } else if (zone.intervals.empty()) {
      const std::int64_t end = region.blocks.back().end;
      zone.intervals.push_back({end, add_clamped(end, part.missing)});
    } else {
      zone.intervals.back().end = add_clamped(zone.intervals.back().end, part.missing);
    }
  }
  // Bins count the bases actually held after any padding, so a padded part gets its full count.
  zone.bins = bins_of(zone.intervals, n.bin);
  if (part.missing > 0 && nan_after_end) {
    // E.g. wanted 1000 bases with bin 100 and 250 held: 10 - 2 gives 8 NaN columns on that side.
    const std::int64_t nan_columns =
        std::max<std::int64_t>(static_cast<std::int64_t>(whole_bins(part.wanted, n.bin)) -
                                   static_cast<std::int64_t>(zone.bins),
                               0);
    (part.side == Side::Left ? layout.leading_nan : layout.trailing_nan) = nan_columns;
  }
  return zone;
}

BlockPart head_part(const Region& region, std::int64_t wanted) {
  BlockSplit split = split_blocks(region.blocks, wanted, 0);
  // The head runs from the region's start, so any bases it lacks would lie past the region's end.
  return {std::move(split.head), wanted, split.head_missing, Side::Right};
}

BlockPart tail_part(const Region& region, std::int64_t wanted) {
  BlockSplit split = split_blocks(region.blocks, 0, wanted);
  // The tail ends at the region's end, so any bases it lacks would lie before its start.
  return {std::move(split.tail), wanted, split.tail_missing, Side::Left};
}

ZoneLayout point_layout(const Region& region, const Lengths& n, RefPoint point, bool minus,
                        bool nan_after_end) {
  const std::int64_t start = region.blocks.front().start;
  const std::int64_t end = region.blocks.back().end;
  ZoneLayout layout;
  layout.zones.reserve(2);
  auto add_part = [&](BlockPart part) {
    layout.zones.push_back(finish_block_part(std::move(part), region, n, nan_after_end, layout));
  };
  switch (point) {
    case RefPoint::Tss:
      // On the minus strand the TSS is the region's end: downstream is read inward from the tail,
      // and upstream lies after the end.
      if (minus) {
        add_part(tail_part(region, n.down));
        layout.zones.push_back(flank_after(end, n.up, n.bin));
      } else {
        layout.zones.push_back(flank_before(start, n.up, n.bin));
        add_part(head_part(region, n.down));
      }
      break;
    case RefPoint::Tes:
      // On the minus strand the TES is the region's start.
      if (minus) {
        layout.zones.push_back(flank_before(start, n.down, n.bin));
        add_part(head_part(region, n.up));
      } else {
        add_part(tail_part(region, n.up));
        layout.zones.push_back(flank_after(end, n.down, n.bin));
      }
      break;
    case RefPoint::Center: {
      const std::int64_t left = minus ? n.down : n.up;
      const std::int64_t right = minus ? n.up : n.down;
      auto [first, second] = center_halves(region.blocks);
      keep_last(first, left);
      keep_first(second, right);
      // How far each kept half falls short of its side's length; e.g. a half of 7 bases against 10
      // wanted leaves 3.
      const std::int64_t left_missing =
          std::max<std::int64_t>(sub_clamped(left, length_of(first)), 0);
      const std::int64_t right_missing =
          std::max<std::int64_t>(sub_clamped(right, length_of(second)), 0);
      add_part({std::move(first), left, left_missing, Side::Left});
      add_part({std::move(second), right, right_missing, Side::Right});
      // A side too short for one column reads nothing, so no base of it shifts the other side.
      for (Zone& zone : layout.zones) {
        if (zone.bins == 0) zone.intervals.clear();
      }
      break;
    }
  }
  return layout;
}

}  // namespace

BlockSplit split_blocks(std::span<const Interval> blocks, std::int64_t head, std::int64_t tail) {
  // Works on a copy so that partly taken blocks can be shortened in place; `first` and `last` then
  // bound what the middle keeps.
  std::vector<Interval> rest(blocks.begin(), blocks.end());
  std::size_t first = 0;           // first block still available
  std::size_t last = rest.size();  // one past the last block still available
  BlockSplit split;

  if (head > 0) {
    std::int64_t wanted = head;
    while (wanted > 0 && first < last) {
      Interval& block = rest[first];
      const std::int64_t length = sub_clamped(block.end, block.start);
      // Strictly greater: a block exactly as long as what is wanted is taken whole, leaving no
      // empty remainder in the middle.
      if (length > wanted) {
        split.head.push_back({block.start, block.start + wanted});
        block.start += wanted;
        wanted = 0;
        break;
      }
      split.head.push_back(block);
      ++first;
      wanted = sub_clamped(wanted, length);
    }
    split.head_missing = std::max<std::int64_t>(wanted, 0);
  }

  // The tail is taken after the head and only from what the head left, so a region shorter than
  // both gives the head its bases first.
  if (tail > 0) {
    std::int64_t wanted = tail;
    while (wanted > 0 && first < last) {
      Interval& block = rest[last - 1];
      const std::int64_t length = sub_clamped(block.end, block.start);
      if (length > wanted) {
        split.tail.push_back({block.end - wanted, block.end});
        block.end -= wanted;
        wanted = 0;
        break;
      }
      split.tail.push_back(block);
      --last;
      wanted = sub_clamped(wanted, length);
    }
    // Blocks were collected from the back, so reversing restores ascending order.
    std::reverse(split.tail.begin(), split.tail.end());
    split.tail_missing = std::max<std::int64_t>(wanted, 0);
  }

  split.middle.assign(rest.begin() + static_cast<std::ptrdiff_t>(first),
                      rest.begin() + static_cast<std::ptrdiff_t>(last));
  return split;
}

std::optional<ZoneLayout> build_zone_layout(const Region& region, const Params& params) {
  const Lengths n = lengths_of(params);
  const bool minus = region.strand == '-';
  // Any strand but '-' counts as plus. A positive body selects the scaled layout; otherwise the
  // reference point defaults to the TSS.
  if (n.body > 0) return scaled_layout(region, n, minus);
  return point_layout(region, n, params.reference_point.value_or(RefPoint::Tss), minus,
                      params.nan_after_end);
}

}  // namespace orsimo

/*
 * Builds the interval a read is counted over. It starts from the read's own span, which extended
 * may replace: a proper pair, as is_pair_read judges it, spans its template, and any other read is
 * stretched to the fixed length. centred may then narrow the result to a read-length window. Both
 * ends are finally held at 0 or above, and invalid reference or mate fields surface as errors only
 * where this path reads them.
 */
#include "velkin/src/count/fragment.hpp"

#include <algorithm>

namespace velkin {
namespace {

// A pair needs the proper-pair flag, both reads on one known reference, a template of at most
// MAX_PAIR_TLEN, and opposite strands. Reference IDs are checked only once the flag is set.
platform::Result<bool> is_pair_read(const AlignedRead& read) {
  if ((read.flag & sam_flag::proper_pair) == 0) return false;
  if (read.tid < -1) return platform::fail("invalid reference sequence ID: {}", read.tid);
  if (read.tid == -1) return false;
  if (read.mate_tid < -1) {
    return platform::fail("invalid mate reference sequence ID: {}", read.mate_tid);
  }
  if (read.mate_tid == -1) return false;
  if (read.tid != read.mate_tid) return false;
  if (abs_tlen(read.tlen) > MAX_PAIR_TLEN) return false;
  return ((read.flag & sam_flag::reverse) != 0) != ((read.flag & sam_flag::mate_reverse) != 0);
}

platform::Result<Fragment> extended(const AlignedRead& read, std::int32_t a, std::int32_t b,
                                    std::uint32_t length) {
  const bool reverse = (read.flag & sam_flag::reverse) != 0;
  auto pair = is_pair_read(read);
  if (!pair) return platform::fail(std::move(pair.error()));
  if (*pair) {
    // A forward read reaches |tlen| bases from its own start, while a reverse read reaches back to
    // its mate's start. An unknown mate position falls back to the read's start.
    if (!reverse) return Fragment{a, clamp_position(std::int64_t{a} + abs_tlen(read.tlen))};
    if (read.mate_pos < -1) return platform::fail("invalid mate position: {}", read.mate_pos);
    const std::int32_t mate_start =
        read.mate_pos == -1 ? a : static_cast<std::int32_t>(read.mate_pos);
    return Fragment{mate_start, b};
  }
  // A reverse read grows leftward from its end: b = 1000 and length 200 give [800, 1000).
  if (reverse) return Fragment{clamp_position(std::int64_t{b} - length), b};
  return Fragment{a, clamp_position(std::int64_t{a} + length)};
}

// A window of the read's own length around the fragment's middle; an odd fragment length puts
// the middle half a base towards the fragment's end.
Fragment centred(Fragment fragment, std::int32_t a, std::int32_t b) {
  const std::int64_t len = std::int64_t{b} - a;
  const std::int64_t fl = std::int64_t{fragment.end} - fragment.start;
  // Fragment [100, 301) with a 50-base read: start = 301 - 25 - 100 = 176, giving the window [176,
  // 226).
  const std::int64_t start = fragment.end - len / 2 - fl / 2;  // '/' truncates towards zero
  return Fragment{clamp_position(start), clamp_position(start + len)};
}

}  // namespace

platform::Result<Fragment> fragment_interval(const AlignedRead& read, const FragmentShape& shape) {
  const auto start = static_cast<std::int32_t>(read.pos);
  const std::int32_t end = clamp_position(read.end);
  Fragment fragment{start, end};
  if (shape.extend_reads) {
    auto ext = extended(read, start, end, *shape.extend_reads);
    if (!ext) return ext;
    fragment = *ext;
  }
  if (shape.center_reads && std::int64_t{end} - start >= 1) {
    fragment = centred(fragment, start, end);
  }
  // A leftward extension can begin before base 0; the end is clamped too and may then equal the
  // start.
  fragment.start = std::max(fragment.start, 0);
  fragment.end = std::max(fragment.end, 0);
  return fragment;
}

}  // namespace velkin

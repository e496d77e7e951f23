#include "velkin/src/count/fragment.hpp"

#include <algorithm>
#include <optional>

namespace velkin {
namespace {

platform::Result<bool> is_pair_read(std::uint16_t flags, std::int32_t tlen,
                                    const bam1_core_t& record) {
  if ((flags & BAM_FPROPER_PAIR) == 0) return false;
  if (record.tid < -1) return platform::fail("invalid reference sequence ID: {}", record.tid);
  if (record.tid == -1) return false;
  if (record.mtid < -1)
    return platform::fail("invalid mate reference sequence ID: {}", record.mtid);
  if (record.mtid == -1) return false;
  if (record.tid != record.mtid) return false;
  if (abs_tlen(tlen) > MAX_PAIR_TLEN) return false;
  return ((flags & BAM_FREVERSE) != 0) != ((flags & BAM_FMREVERSE) != 0);
}

platform::Result<Fragment> extended(std::uint16_t flags, std::int32_t a, std::int32_t b,
                                    std::int32_t tlen, const bam1_core_t& record,
                                    std::uint32_t length) {
  const bool reverse = (flags & BAM_FREVERSE) != 0;
  auto pair = is_pair_read(flags, tlen, record);
  if (!pair) return platform::fail(std::move(pair.error()));
  if (*pair) {
    if (!reverse) return Fragment{a, clamp_position(std::int64_t{a} + abs_tlen(tlen))};
    if (record.mpos < -1) return platform::fail("invalid mate position: {}", record.mpos);
    const std::int32_t mate_start = record.mpos == -1 ? a : static_cast<std::int32_t>(record.mpos);
    return Fragment{mate_start, b};
  }
  if (reverse) return Fragment{clamp_position(std::int64_t{b} - length), b};
  return Fragment{a, clamp_position(std::int64_t{a} + length)};
}

// A window of the read's own length around the fragment's middle; an odd fragment length puts
// the middle half a base towards the fragment's end.
Fragment centred(Fragment fragment, std::int32_t a, std::int32_t b) {
  const std::int64_t len = std::int64_t{b} - a;
  const std::int64_t fl = std::int64_t{fragment.end} - fragment.start;
  const std::int64_t start = fragment.end - len / 2 - fl / 2;  // '/' truncates towards zero
  return Fragment{clamp_position(start), clamp_position(start + len)};
}

}  // namespace

platform::Result<Fragment> fragment_interval(std::uint16_t flags, std::int32_t start,
                                             std::int32_t end, std::int32_t tlen,
                                             const bam1_core_t& record, const Cli& cli) {
  Fragment fragment{start, end};
  if (cli.extend_reads) {
    auto ext = extended(flags, start, end, tlen, record, *cli.extend_reads);
    if (!ext) return ext;
    fragment = *ext;
  }
  if (cli.center_reads && std::int64_t{end} - start >= 1) fragment = centred(fragment, start, end);
  fragment.start = std::max(fragment.start, 0);
  fragment.end = std::max(fragment.end, 0);
  return fragment;
}

}  // namespace velkin

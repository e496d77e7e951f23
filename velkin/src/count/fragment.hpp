// The interval a read stands for on its reference: the read itself, or its fragment after
// extension along a proper pair or by a fixed length, optionally re-centred.
#pragma once

#include <cstdint>

#include <htslib/sam.h>

#include "platform/error/error.hpp"
#include "velkin/src/cli.hpp"

namespace velkin {

// Pairs with a longer template are extended by --extendReads like single reads.
inline constexpr std::uint32_t MAX_PAIR_TLEN = 2000;

// Half-open, signed: an extension may start before base 0 until it is clamped.
struct Fragment {
  std::int32_t start = 0;
  std::int32_t end = 0;
  friend bool operator==(const Fragment&, const Fragment&) = default;
};

// |tlen| as an unsigned 32-bit number (the most negative tlen has no signed absolute value).
inline std::uint32_t abs_tlen(std::int32_t tlen) {
  return tlen < 0 ? 0u - static_cast<std::uint32_t>(tlen) : static_cast<std::uint32_t>(tlen);
}

// Signed 32-bit position arithmetic done in 64 bits and held at the 32-bit limits, so that huge
// extension lengths or templates cannot wrap around.
inline std::int32_t clamp_position(std::int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// `flags` is the record's flag & 0xfff; [start, end) the read on the reference; `record` gives
// tid, mtid and mpos. Fails on invalid reference or mate fields (below -1).
platform::Result<Fragment> fragment_interval(std::uint16_t flags, std::int32_t start,
                                             std::int32_t end, std::int32_t tlen,
                                             const bam1_core_t& record, const Cli& cli);

}  // namespace velkin

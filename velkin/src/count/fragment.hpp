// The interval a read stands for on its reference: the read itself, or its fragment after
// extension along a proper pair or by a fixed length, optionally re-centred.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/error/error.hpp"
#include "velkin/src/input/aligned_read.hpp"

namespace velkin {

// Pairs with a longer template are extended by --extendReads like single reads.
inline constexpr std::uint32_t MAX_PAIR_TLEN = 2000;

// How a read becomes the fragment that is counted.
struct FragmentShape {
  std::optional<std::uint32_t> extend_reads;  // extend to this length; pairs use their template
  bool center_reads = false;  // a window of the read's length around the fragment's middle
};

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

// The fragment of `read`, a read with a position (pos >= 0), clamped at base 0. Fails on invalid
// reference or mate fields (below -1) where the fragment needs them.
platform::Result<Fragment> fragment_interval(const AlignedRead& read, const FragmentShape& shape);

}  // namespace velkin

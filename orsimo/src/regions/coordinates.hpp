// Arithmetic on genomic coordinates. A region file may put a coordinate anywhere in the 64-bit
// range, and the options shift coordinates by up to 2^63 - 1 bases, so every sum, difference and
// length of coordinates is taken here, where none of them can overflow.
#pragma once

#include <cstdint>
#include <limits>

namespace orsimo {

// a + b, or the edge of the range that it passes: a layout reaching past the range ends at its
// edge, far beyond any chromosome, instead of wrapping round.
inline std::int64_t add_clamped(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

// a - b, or the edge of the range that it passes.
inline std::int64_t sub_clamped(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

// The bases of [start, end), exactly: up to 2^64 - 1; none when end <= start.
inline std::uint64_t base_count(std::int64_t start, std::int64_t end) {
  return end > start ? static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(start) : 0;
}

// a + b for counts of bases, or 2^64 - 1 when the sum is larger.
inline std::uint64_t add_counts(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

}  // namespace orsimo

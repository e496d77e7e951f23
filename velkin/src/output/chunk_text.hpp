// The bedGraph text of one chunk: per-bin counts times the scale factor, one line per bin or per
// run of equal values, every value in the six-significant-digit number text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "velkin/src/count/chunk.hpp"

namespace velkin {

// Longest number text is 13 bytes ("-1.23457e+308"); room to spare for the raw conversion.
inline constexpr std::size_t kNumberTextCapacity = 48;

// The number text of `x` written to `out` (at least kNumberTextCapacity bytes); returns its length:
// "0" for either zero, "nan", "inf", "-inf"; else six significant digits, fixed form for decimal
// exponents -4 to 5 and exponent form (a sign and at least two exponent digits) otherwise, the
// form chosen before rounding, trailing fraction zeros and point removed. Nothing is allocated.
std::size_t format_value(double x, char* out);

// How the bins of a chunk become lines.
struct TextMode {
  bool fixed_step = false;                // one line per bin instead of one per run of equal values
  bool skip_non_covered_regions = false;  // bins with count 0 are not written
};

// The number texts of a run's values. A value is scale x count, and most bins hold one of a few
// small counts, so the text of each small count is made once and serves every later chunk of the
// thread that keeps it: on an assembly of many small scaffolds, making them again per chunk would
// cost more than the lines.
class ValueTexts {
 public:
  explicit ValueTexts(double scale) : scale_(scale) {}

  double scale() const { return scale_; }

  // The number text of `value`, which is scale() x `count`; valid until the next call.
  std::string_view text(float count, double value);

 private:
  static constexpr std::size_t kCached = 128;
  double scale_;
  std::uint8_t length_[kCached] = {};  // 0: not made yet (no number text is empty)
  char texts_[kCached][kNumberTextCapacity];
  char scratch_[kNumberTextCapacity];
};

// The chunk's lines from its per-bin counts, each value scale x count; bin i covers
// [start + i * bin_size, min(end, start + (i + 1) * bin_size)).
std::string chunk_text(const Chunk& chunk, std::span<const float> counts, std::uint32_t bin_size,
                       ValueTexts& value_texts, TextMode mode);

}  // namespace velkin

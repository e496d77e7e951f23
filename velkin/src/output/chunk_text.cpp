#include "velkin/src/output/chunk_text.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/text/parse_number.hpp"

namespace velkin {
namespace {

// Length of `text` once trailing fraction zeros and then a trailing point are dropped.
std::size_t trimmed_length(std::string_view text) {
  if (text.find('.') == std::string_view::npos) return text.size();
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == '0') --n;
  while (n > 0 && text[n - 1] == '.') --n;
  return n;
}

// The exponent after an 'e'; text that does not read as a signed 32-bit integer counts as 0.
std::int32_t read_exponent(std::string_view text) {
  const auto parsed = platform::parse_i64(text);
  if (!parsed || *parsed < std::numeric_limits<std::int32_t>::min() ||
      *parsed > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<std::int32_t>(*parsed);
}

// Writes `text`, a number in fixed or exponent form, to `out` with its mantissa's fraction zeros
// and point trimmed and its exponent as a sign and at least two digits. `out`, which has room for
// text.size() + 3 bytes (a sign and padding are the most the rewrite adds); returns the length
// written.
std::size_t fix_exponent_to(std::string_view text, char* out) {
  const std::size_t e_at = text.find('e');
  if (e_at == std::string_view::npos) {
    const std::size_t n = trimmed_length(text);
    std::memcpy(out, text.data(), n);
    return n;
  }
  const std::string_view mantissa = text.substr(0, e_at);
  const std::int32_t exponent = read_exponent(text.substr(e_at + 1));
  std::size_t n = trimmed_length(mantissa);
  std::memcpy(out, mantissa.data(), n);
  out[n++] = 'e';
  out[n++] = exponent < 0 ? '-' : '+';
  const std::uint32_t magnitude = exponent < 0 ? 0u - static_cast<std::uint32_t>(exponent)
                                               : static_cast<std::uint32_t>(exponent);
  if (magnitude < 10) out[n++] = '0';
  // Enough room: the digits of the magnitude never outnumber those of the exponent text read.
  const auto result = std::to_chars(out + n, out + text.size() + 3, magnitude);
  return static_cast<std::size_t>(result.ptr - out);
}

std::size_t write_literal(std::string_view literal, char* out) {
  std::memcpy(out, literal.data(), literal.size());
  return literal.size();
}

}  // namespace

std::size_t format_value(double x, char* out) {
  if (x == 0.0) return write_literal("0", out);
  if (std::isnan(x)) return write_literal("nan", out);
  if (std::isinf(x)) return write_literal(x > 0 ? "inf" : "-inf", out);
  // The form is chosen from the value itself, before any rounding of its digits.
  const int e = static_cast<int>(std::floor(std::log10(std::fabs(x))));
  // std::to_chars with a precision gives the correctly rounded decimal of the exact binary value,
  // ties to even.
  char raw[kNumberTextCapacity];
  std::to_chars_result result;
  if (e >= -4 && e <= 5) {
    result = std::to_chars(raw, raw + sizeof raw, x, std::chars_format::fixed, 5 - e);
  } else {
    result = std::to_chars(raw, raw + sizeof raw, x, std::chars_format::scientific, 5);
  }
  return fix_exponent_to(std::string_view(raw, static_cast<std::size_t>(result.ptr - raw)), out);
}

namespace {

// Appends "{chrom}\t{start}\t{end}\t{value_text}\n".
void append_line(std::string& text, std::string_view chrom, std::uint32_t start, std::uint32_t end,
                 std::string_view value_text) {
  // Two positions of at most 10 digits and four separators.
  char buffer[2 * 10 + 4];
  char* p = buffer;
  *p++ = '\t';
  p = std::to_chars(p, p + 10, start).ptr;
  *p++ = '\t';
  p = std::to_chars(p, p + 10, end).ptr;
  *p++ = '\t';
  text.append(chrom);
  text.append(buffer, static_cast<std::size_t>(p - buffer));
  text.append(value_text);
  text.push_back('\n');
}

// The first index from `i` on whose count differs from `count`. Counts are whole numbers from
// +0.0 up (never NaN or -0.0), so equal counts have equal bits; blocks of 16 are compared at once,
// as stretches of equal counts are long (uncovered ones above all).
std::size_t next_other_count(std::span<const float> counts, std::size_t i, float count) {
  constexpr std::size_t kBlock = 16;
  const auto bits = std::bit_cast<std::uint32_t>(count);
  while (i + kBlock <= counts.size()) {
    std::uint32_t differs = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
      differs |= std::bit_cast<std::uint32_t>(counts[i + k]) ^ bits;
    }
    if (differs != 0) break;
    i += kBlock;
  }
  while (i < counts.size() && std::bit_cast<std::uint32_t>(counts[i]) == bits) ++i;
  return i;
}

// Value equality of merge mode: as 64-bit floats (so -0.0 equals 0.0), and NaN equals NaN.
bool same_value(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

std::string_view ValueTexts::text(float count, double value) {
  if (count >= 0.0f && count < static_cast<float>(kCached)) {
    const auto i = static_cast<std::size_t>(count);
    if (static_cast<float>(i) == count) {
      if (length_[i] == 0) length_[i] = static_cast<std::uint8_t>(format_value(value, texts_[i]));
      return std::string_view(texts_[i], length_[i]);
    }
  }
  return std::string_view(scratch_, format_value(value, scratch_));
}

namespace {

// Calls line(start, end, value_text) for every line of the chunk, in order.
template <class Line>
void for_each_line(const Chunk& chunk, std::span<const float> counts, std::uint32_t bin_size,
                   TextMode mode, ValueTexts& value_texts, Line&& line) {
  const double scale = value_texts.scale();
  const auto bin_value = [&](float count) {
    if (count == 0.0f && mode.skip_non_covered_regions) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    return scale * static_cast<double>(count);
  };
  const auto bin_start = [&](std::size_t i) {
    return static_cast<std::uint32_t>(chunk.start + static_cast<std::uint64_t>(i) * bin_size);
  };
  const auto bin_end = [&](std::size_t i) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(
        chunk.end, chunk.start + static_cast<std::uint64_t>(i + 1) * bin_size));
  };
  // `count` is any count of the line's bins: all of them give the line's value.
  const auto emit = [&](std::uint32_t start, std::uint32_t end, float count, double value) {
    if (!std::isnan(value)) line(start, end, value_texts.text(count, value));
  };

  if (mode.fixed_step) {
    for (std::size_t i = 0; i < counts.size(); ++i) {
      emit(bin_start(i), bin_end(i), counts[i], bin_value(counts[i]));
    }
    return;
  }
  if (counts.empty()) return;
  // Equal counts give equal values, so only a change of count needs the values compared; long
  // stretches of one count (no coverage above all) cost one comparison per bin.
  std::size_t run_first = 0;
  float run_count = counts[0];
  double run_value = bin_value(run_count);
  for (std::size_t i = next_other_count(counts, 1, run_count); i < counts.size();
       i = next_other_count(counts, i + 1, counts[i])) {
    const double value = bin_value(counts[i]);
    if (same_value(value, run_value)) continue;
    // Only the last bin is shorter: this run ends where bin i starts.
    emit(bin_start(run_first), bin_start(i), run_count, run_value);
    run_first = i;
    run_count = counts[i];
    run_value = value;
  }
  emit(bin_start(run_first), bin_end(counts.size() - 1), run_count, run_value);
}

std::size_t decimal_digits(std::uint32_t n) {
  std::size_t digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

}  // namespace

std::string chunk_text(const Chunk& chunk, std::span<const float> counts, std::uint32_t bin_size,
                       ValueTexts& value_texts, TextMode mode) {
  // The lines are measured first and written into a string of exactly their length: a string
  // grown by doubling would hold up to twice the text, and a chunk of 1-base bins has megabytes.
  std::size_t length = 0;
  for_each_line(chunk, counts, bin_size, mode, value_texts,
                [&](std::uint32_t start, std::uint32_t end, std::string_view value_text) {
                  length += chunk.chrom.size() + decimal_digits(start) + decimal_digits(end) +
                            value_text.size() + 4;
                });
  std::string text;
  text.reserve(length);
  for_each_line(chunk, counts, bin_size, mode, value_texts,
                [&](std::uint32_t start, std::uint32_t end, std::string_view value_text) {
                  append_line(text, chunk.chrom, start, end, value_text);
                });
  return text;
}

}  // namespace velkin

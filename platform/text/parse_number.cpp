/*
 * Parses decimal text into signed and unsigned 64-bit integers, a 32-bit unsigned integer and a
 * double, giving either the value or one of the fixed failure texts from the header. The integer
 * parsers remove a sign themselves and pass the rest to digits. digits checks every character and
 * reports overflow of an unsigned 64-bit accumulator, so each parser only compares the magnitude
 * with its own bounds. parse_f64 removes the sign, recognises the infinity and NaN words, and
 * checks the decimal shape with is_decimal_float before it calls strtod.
 */
#include "platform/text/parse_number.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits only, accumulated into an unsigned 64-bit magnitude; false on overflow.
Parsed<std::uint64_t> digits(std::string_view text, bool& overflow) {
  overflow = false;
  // An empty body is an invalid digit, not an empty string; this includes a lone sign left behind
  // by the callers.
  if (text.empty()) return std::unexpected(kInvalidDigit);
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::unexpected(kInvalidDigit);
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Overflow is tested before the multiply. With value 1844674407370955161, digit 6 gives a
    // bound of 1844674407370955160 and sets overflow, while digit 5 gives a bound equal to value
    // and yields UINT64_MAX exactly.
    if (value > (UINT64_MAX - d) / 10) overflow = true;
    // After overflow the value stays frozen but the loop keeps scanning, so a later non-digit
    // still reports kInvalidDigit rather than a range error.
    if (!overflow) value = value * 10 + d;
  }
  return value;
}

// Only ASCII capitals are folded, and `lower` must already be lowercase.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// At least one mantissa digit is needed, so "." and "e5" fail while ".5" and "5." pass.
bool is_decimal_float(std::string_view text) {
  std::size_t i = 0;
  std::size_t mantissa_digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++mantissa_digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    // An exponent marker with no digits after it, as in "1e" or "1e+", rejects the whole text.
    if (exponent_digits == 0) return false;
  }
  // Any trailing character, such as a second point or a letter, leaves i short of the end.
  return i == text.size();
}

}  // namespace

Parsed<std::int64_t> parse_i64(std::string_view text) {
  if (text.empty()) return std::unexpected(kEmptyInteger);
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  bool overflow;
  auto magnitude = digits(text, overflow);
  if (!magnitude) return std::unexpected(magnitude.error());
  if (negative) {
    // A negative magnitude may reach 2^63. In unsigned arithmetic 0 - 2^63 is 2^63, which converts
    // to INT64_MIN.
    if (overflow || *magnitude > std::uint64_t(INT64_MAX) + 1) return std::unexpected(kTooSmall);
    return static_cast<std::int64_t>(0 - *magnitude);
  }
  if (overflow || *magnitude > std::uint64_t(INT64_MAX)) return std::unexpected(kTooLarge);
  return static_cast<std::int64_t>(*magnitude);
}

Parsed<std::uint64_t> parse_u64(std::string_view text) {
  if (text.empty()) return std::unexpected(kEmptyInteger);
  // Only '+' is removed, so a leading '-' reaches digits and is reported as an invalid digit.
  if (text[0] == '+') text.remove_prefix(1);
  bool overflow;
  auto magnitude = digits(text, overflow);
  if (!magnitude) return magnitude;
  if (overflow) return std::unexpected(kTooLarge);
  return magnitude;
}

Parsed<std::uint32_t> parse_u32(std::string_view text) {
  auto value = parse_u64(text);
  if (!value) return std::unexpected(value.error());
  // The range is checked on the 64-bit result, so failures from parse_u64 keep their own texts.
  if (*value > UINT32_MAX) return std::unexpected(kTooLarge);
  return static_cast<std::uint32_t>(*value);
}

Parsed<double> parse_f64(std::string_view text) {
  if (text.empty()) return std::unexpected(kEmptyFloat);
  std::string_view body = text;
  bool negative = false;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  double value;
  // The sign is already gone, so "-inf" and "-NaN" also reach these words and get the sign at the
  // end.
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    value = HUGE_VAL;
  } else if (equals_ignoring_case(body, "nan")) {
    value = std::nan("");
  } else if (is_decimal_float(body)) {
    // strtod rounds correctly and saturates to an infinity or zero outside the range.
    const std::string copy(body);
    // strtod needs a NUL-terminated buffer, which is why the body is copied; the shape has already
    // been checked, so the end pointer is not needed.
    value = std::strtod(copy.c_str(), nullptr);
  } else {
    return std::unexpected(kInvalidFloat);
  }
  return negative ? -value : value;
}

}  // namespace platform

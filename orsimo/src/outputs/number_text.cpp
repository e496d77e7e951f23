#include "orsimo/src/outputs/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace orsimo {

namespace {

char* copy_text(const char* text, char* out) {
  const std::size_t size = std::strlen(text);
  std::memcpy(out, text, size);
  return out + size;
}

char* fill(char* out, char ch, int count) {
  if (count <= 0) return out;
  std::memset(out, ch, static_cast<std::size_t>(count));
  return out + count;
}

}  // namespace

char* format_float_shortest(float value, char* out) {
  if (std::isnan(value)) return copy_text("nan", out);
  if (std::isinf(value)) return copy_text(value < 0 ? "-inf" : "inf", out);
  if (std::signbit(value)) *out++ = '-';

  // The scientific form "d[.ddd]e±xx" carries the shortest digits and their exponent.
  char sci[32];
  const auto result =
      std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
  const char* e_mark = static_cast<const char*>(std::memchr(sci, 'e', result.ptr - sci));
  char digits[16];
  int length = 0;
  digits[length++] = sci[0];
  for (const char* p = sci + 2; p < e_mark; ++p) digits[length++] = *p;
  int exponent = 0;
  for (const char* p = e_mark + 2; p < result.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  if (e_mark[1] == '-') exponent = -exponent;

  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    out = fill(out, '0', -exponent - 1);
    std::memcpy(out, digits, static_cast<std::size_t>(length));
    return out + length;
  }
  if (exponent >= length - 1) {
    std::memcpy(out, digits, static_cast<std::size_t>(length));
    return fill(out + length, '0', exponent - length + 1);
  }
  const int whole = exponent + 1;
  std::memcpy(out, digits, static_cast<std::size_t>(whole));
  out += whole;
  *out++ = '.';
  std::memcpy(out, digits + whole, static_cast<std::size_t>(length - whole));
  return out + (length - whole);
}

char* format_float_fixed4(float value, char* out) {
  if (std::isnan(value)) return copy_text("nan", out);
  // A float times 10^4 is exact in a double (24 + 14 significant bits), and rounding that product
  // to an integer in the default mode is the ties-to-even rounding of the exact value.
  if (std::fabs(value) < 1e14f) {
    const double scaled = std::nearbyint(static_cast<double>(value) * 10000.0);
    const auto units = static_cast<std::uint64_t>(std::fabs(scaled));
    if (std::signbit(value)) *out++ = '-';
    out = std::to_chars(out, out + 24, units / 10000).ptr;
    std::uint64_t fraction = units % 10000;
    *out = '.';
    for (int i = 4; i >= 1; --i) {
      out[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    return out + 5;
  }
  // Larger values and infinities: to_chars with a precision rounds the exact value correctly.
  return std::to_chars(out, out + kNumberTextMax, static_cast<double>(value),
                       std::chars_format::fixed, 4)
      .ptr;
}

}  // namespace orsimo

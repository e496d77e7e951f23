#include "platform/bigwig/bedgraph_line.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "platform/text/parse_number.hpp"

namespace platform::bigwig {

namespace {

bool is_separator(char c) {
  return c == '\t' || c == ' ';
}

// The next field of `rest`, skipping separators before it; empty at the end.
std::string_view next_field(std::string_view& rest) {
  std::size_t i = 0;
  while (i < rest.size() && is_separator(rest[i])) ++i;
  std::size_t j = i;
  while (j < rest.size() && !is_separator(rest[j])) ++j;
  const std::string_view field = rest.substr(i, j - i);
  rest.remove_prefix(j);
  return field;
}

bool starts_with_word(std::string_view line, std::string_view word) {
  return line.starts_with(word) && (line.size() == word.size() || is_separator(line[word.size()]));
}

// Plain decimals with at most 7 digits and at most 10 of them after the point (the usual values
// of coverage tracks) are m / 10^k with m and 10^k exact in a float, so one float division
// rounds them correctly. Returns false for anything else.
bool parse_short_decimal(std::string_view text, float& value) {
  static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                      1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint32_t mantissa = 0;
  int digits = 0;
  int fraction = -1;  // digits after the point, -1 before a point is seen
  bool any = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (mantissa != 0 || c != '0') ++digits;
      if (digits > 7) return false;
      mantissa = mantissa * 10 + static_cast<std::uint32_t>(c - '0');
      if (fraction >= 0) ++fraction;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (!any || fraction > 10) return false;
  const float magnitude = fraction > 0 ? static_cast<float>(mantissa) / kPowers[fraction]
                                       : static_cast<float>(mantissa);
  value = negative ? -magnitude : magnitude;
  return true;
}

// The grammar is checked by parse_f64, which gives the usual failure texts; the 32-bit value is
// then read from the text directly, because rounding through a double first can differ in the
// last bit.
std::expected<float, std::string_view> parse_f32(std::string_view text) {
  if (float quick; parse_short_decimal(text, quick)) return quick;
  const auto wide = parse_f64(text);
  if (!wide) return std::unexpected(wide.error());
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc() && end == digits.data() + digits.size()) return value;
  // Out of the float range: overflow gives an infinity and underflow a zero of the right sign.
  return static_cast<float>(*wide);
}

}  // namespace

std::expected<LineKind, std::string> parse_bedgraph_line(std::string_view line, BedGraphLine& out,
                                                         HeaderLines header_lines) {
  std::string_view rest = line;
  const std::string_view chrom = next_field(rest);
  if (chrom.empty()) return LineKind::skip;
  if (header_lines == HeaderLines::skipped &&
      (chrom.front() == '#' || starts_with_word(line, "track") ||
       starts_with_word(line, "browser"))) {
    return LineKind::skip;
  }
  const std::string_view start = next_field(rest);
  const std::string_view end = next_field(rest);
  const std::string_view value = next_field(rest);
  if (value.empty()) return std::unexpected(std::string("it has fewer than 4 fields"));
  if (!next_field(rest).empty()) return std::unexpected(std::string("it has more than 4 fields"));
  const auto s = parse_u32(start);
  if (!s) return std::unexpected(fmt::format("invalid start ({})", s.error()));
  const auto e = parse_u32(end);
  if (!e) return std::unexpected(fmt::format("invalid end ({})", e.error()));
  const auto v = parse_f32(value);
  if (!v) return std::unexpected(fmt::format("invalid value ({})", v.error()));
  out = {chrom, *s, *e, *v};
  return LineKind::item;
}

}  // namespace platform::bigwig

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

// The grammar is checked by parse_f64, which gives the usual failure texts; the 32-bit value is
// then read from the text directly, because rounding through a double first can differ in the
// last bit.
std::expected<float, std::string_view> parse_f32(std::string_view text) {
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

std::expected<LineKind, std::string> parse_bedgraph_line(std::string_view line, BedGraphLine& out) {
  std::string_view rest = line;
  const std::string_view chrom = next_field(rest);
  if (chrom.empty() || chrom.front() == '#' || starts_with_word(line, "track") ||
      starts_with_word(line, "browser")) {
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

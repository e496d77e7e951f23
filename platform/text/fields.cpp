/*
 * Splits tab-separated lines and trims Unicode white space, returning views into the caller's text
 * rather than copies. Leading space is found going forward with white_space_length. Trailing space
 * is found going backward by matching whole encodings against the end, using the same list of
 * multi-byte spaces.
 */
#include "platform/text/fields.hpp"

#include <array>

namespace platform {
namespace {

// The UTF-8 encodings of the White_Space characters above U+007F.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
    "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

bool is_ascii_space(char c) {
  // Tab, line feed, vertical tab, form feed and carriage return are the consecutive bytes '\t'
  // through '\r'.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Byte length of the white-space character that ends at `text[end - 1]`, or 0.
std::size_t white_space_length_before(std::string_view text, std::size_t end) {
  if (end == 0) return 0;
  if (is_ascii_space(text[end - 1])) return 1;
  // No other ASCII byte can end a multi-byte space.
  if (static_cast<unsigned char>(text[end - 1]) < 0x80) return 0;
  // In valid UTF-8 a suffix that is a whole encoded character starts on a character boundary.
  for (std::string_view space : kWideSpaces) {
    if (space.size() <= end && text.substr(end - space.size(), space.size()) == space) {
      return space.size();
    }
  }
  return 0;
}

}  // namespace

std::string_view strip_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

void split_tabs(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      // The last field runs to the end, so "a\t" gives "a" and an empty field.
      fields.push_back(line.substr(start));
      return;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

std::size_t wide_space_length(std::string_view text, std::size_t at) {
  for (std::string_view space : kWideSpaces) {
    // substr stops at the end of the text, so a tail too short for an encoding simply fails to
    // match.
    if (text.substr(at, space.size()) == space) return space.size();
  }
  return 0;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (const std::size_t n = white_space_length(text, begin)) begin += n;
  std::size_t end = text.size();
  // Stops at begin, so a text made only of spaces gives an empty view.
  while (end > begin) {
    const std::size_t n = white_space_length_before(text, end);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

}  // namespace platform

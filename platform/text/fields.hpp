// Splitting and trimming the fields of text lines without copying them.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

// Removes every trailing '\r' and '\n'.
std::string_view strip_line_end(std::string_view line);

// Splits at every '\t' into `fields` (cleared first); empty fields count.
void split_tabs(std::string_view line, std::vector<std::string_view>& fields);

// Fills `fields` with the first fields.size() tab-separated fields of `line`, as split_tabs would,
// and looks no further: the rest of the line is not split. False when the line has fewer fields,
// `fields` then unspecified. Inline, as blacklist readers call it for every line.
inline bool first_tab_fields(std::string_view line, std::span<std::string_view> fields) {
  std::size_t start = 0;
  for (std::string_view& field : fields) {
    if (start > line.size()) return false;
    const std::size_t tab = line.find('\t', start);
    const std::size_t stop = tab == std::string_view::npos ? line.size() : tab;
    field = line.substr(start, stop - start);
    start = stop + 1;
  }
  return true;
}

// Byte length of the non-ASCII white-space character that starts at `text[at]`, or 0.
std::size_t wide_space_length(std::string_view text, std::size_t at);

// Byte length of the white-space character (Unicode White_Space) that starts at `text[at]`, or 0.
// `text` must be valid UTF-8. Readers call it for every byte of some fields, so ASCII is decided
// here.
inline std::size_t white_space_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const char c = text[at];
  if (static_cast<unsigned char>(c) >= 0x80) return wide_space_length(text, at);
  return c == ' ' || (c >= '\t' && c <= '\r') ? 1 : 0;
}

// `text` without leading and trailing Unicode white space. `text` must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

}  // namespace platform

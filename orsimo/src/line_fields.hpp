// Splitting and trimming the lines of region and blacklist files without copying them.
#pragma once

#include <string_view>
#include <vector>

namespace orsimo {

// Removes every trailing '\r' and '\n'.
std::string_view strip_line_end(std::string_view line);

// Splits at every '\t' into `fields` (cleared first); empty fields count.
void split_tabs(std::string_view line, std::vector<std::string_view>& fields);

// Byte length of the white-space character (Unicode White_Space) that starts at `text[at]`, or 0.
// `text` must be valid UTF-8.
std::size_t white_space_length(std::string_view text, std::size_t at);

// `text` without leading and trailing Unicode white space. `text` must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// ASCII case-insensitive comparison with a lower-case `lower`.
bool equals_ascii_lowercase(std::string_view text, std::string_view lower);

}  // namespace orsimo

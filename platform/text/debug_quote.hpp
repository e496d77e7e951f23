// The quoted debug form of texts and paths shown in diagnostics: "a\"b\tc", bad bytes as \xFF.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` (valid UTF-8) between double quotes; backslash, double quote, tab, CR, LF and NUL escaped
// with a backslash, other control, format and combining characters as \u{hex}.
std::string debug_quote(std::string_view text);

// The same for a path's bytes; each byte outside valid UTF-8 is written as \x and two upper-case
// hexadecimal digits.
std::string debug_quote_path(std::string_view bytes);

}  // namespace platform

// UTF-8 checks and the lossy decoding used wherever bytes (paths, BAM names) are shown as text.
#pragma once

#include <string>
#include <string_view>

namespace platform {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, every maximal invalid subsequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Length of the valid UTF-8 sequence starting at `bytes[0]`, or 0 when it is invalid; when it is
// invalid, `invalid_length` receives how many bytes one U+FFFD replaces (at least 1).
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t& invalid_length);

// Decodes the valid sequence of `length` bytes at the start of `bytes`.
char32_t decode_utf8(std::string_view bytes, std::size_t length);

}  // namespace platform

/*
 * Builds the quoted debug form by walking the bytes one UTF-8 sequence at a time. A valid sequence
 * is decoded, then either escaped or copied as its own bytes. A sequence length of 0 turns each
 * byte counted as invalid into \xHH. Both public functions share this one routine, so texts and
 * paths are quoted the same way.
 */
#include "platform/text/debug_quote.hpp"

#include <fmt/format.h>

#include "platform/text/utf8.hpp"

namespace platform {
namespace {

bool in(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

// Combining marks, which would attach to the quote or the previous escape if printed bare.
bool is_combining_mark(char32_t c) {
  return in(c, 0x0300, 0x036F) || in(c, 0x0483, 0x0489) || in(c, 0x0591, 0x05BD) ||
         in(c, 0x0610, 0x061A) || in(c, 0x064B, 0x065F) || in(c, 0x1AB0, 0x1AFF) ||
         in(c, 0x1DC0, 0x1DFF) || in(c, 0x200C, 0x200C) || in(c, 0x20D0, 0x20FF) ||
         in(c, 0xFE00, 0xFE0F) || in(c, 0xFE20, 0xFE2F) || in(c, 0xE0020, 0xE007F) ||
         in(c, 0xE0100, 0xE01EF);
}

// Characters that do not print: controls, format characters, separators other than the space,
// private-use and non-characters.
bool is_unprintable(char32_t c) {
  return c < 0x20 || in(c, 0x7F, 0x9F) || c == 0xAD || in(c, 0x0600, 0x0605) || c == 0x061C ||
         c == 0x06DD || c == 0x070F || c == 0x180E || in(c, 0x200B, 0x200F) ||
         in(c, 0x2028, 0x202E) || in(c, 0x2060, 0x206F) || c == 0xFEFF || in(c, 0xFFF0, 0xFFFB) ||
         in(c, 0xFFFE, 0xFFFF) || in(c, 0xE000, 0xF8FF) || in(c, 0xF0000, 0x10FFFF);
}

void append_char(std::string& out, char32_t c, std::string_view encoded) {
  switch (c) {
    case '\0': out += "\\0"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    case '\\': out += "\\\\"; return;
    case '"': out += "\\\""; return;
    default: break;
  }
  if (is_unprintable(c) || is_combining_mark(c)) {
    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
  } else {
    // Copies the source bytes rather than re-encoding the decoded character.
    out.append(encoded);
  }
}

std::string quote(std::string_view bytes) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t invalid;
    const std::size_t n = utf8_sequence_length(bytes.substr(i), invalid);
    if (n == 0) {
      for (std::size_t j = 0; j < invalid; ++j) {
        // Each invalid byte is shown on its own in upper-case hex; for example, byte 0xAB gives
        // \xAB.
        out += fmt::format("\\x{:02X}", static_cast<unsigned char>(bytes[i + j]));
      }
      i += invalid;
      continue;
    }
    append_char(out, decode_utf8(bytes.substr(i), n), bytes.substr(i, n));
    i += n;
  }
  out += '"';
  return out;
}

}  // namespace

std::string debug_quote(std::string_view text) { return quote(text); }
std::string debug_quote_path(std::string_view bytes) { return quote(bytes); }

}  // namespace platform

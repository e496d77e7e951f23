/*
 * Validates UTF-8 by the well-formed byte ranges, decodes it, and builds lossy text in which each
 * invalid stretch becomes one U+FFFD. utf8_sequence_length is the shared step: it classifies the
 * sequence at the start of its input and, on failure, says how many bytes one replacement
 * consumes. lossy_utf8 uses that count to advance, and is_valid_utf8 walks the input the same way
 * but stops at the first failure.
 */
#include "platform/text/utf8.hpp"

namespace platform {

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t& invalid_length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  // invalid_length grows with each accepted continuation byte, so a truncated sequence is replaced
  // as a whole. For E2 82 followed by 'A', the result is 0 with invalid_length 2, and 'A' is read
  // next.
  invalid_length = 1;
  if (lead < 0x80) return 1;
  std::size_t need;
  // Only the second byte's range depends on the lead: E0 and F0 raise the low end to exclude
  // overlong forms, ED lowers the high end to exclude surrogates, and F4 lowers it to stay within
  // U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 upward are bad leads and are replaced one byte at a time.
    return 0;
  }
  for (std::size_t i = 1; i < need; ++i) {
    // Running out of input counts as invalid; the bytes seen so far make up one replacement.
    if (i >= bytes.size()) return 0;
    const unsigned char c = byte(i);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (c < lo || c > hi) return 0;
    invalid_length = i + 1;
  }
  return need;
}

// Performs no checks, so length must come from utf8_sequence_length. For C3 A9 the result is (0x03
// << 6) | 0x29 = 0xE9.
char32_t decode_utf8(std::string_view bytes, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  switch (length) {
    case 1:
      return byte(0);
    case 2:
      return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
      return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
             (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t invalid;
    const std::size_t n = utf8_sequence_length(bytes.substr(i), invalid);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  // Valid input is copied unchanged, skipping the byte-by-byte pass.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t invalid;
    const std::size_t n = utf8_sequence_length(bytes.substr(i), invalid);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += invalid;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace platform

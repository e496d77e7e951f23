/*
 * Formats a double for debug text: NaN and infinities by name, nonzero magnitudes below 1e-4 or
 * from 1e16 up in scientific form, and all others in fixed form with at least one decimal.
 */
#include "platform/cli/option_table.hpp"

#include <charconv>
#include <cmath>

namespace platform::cli {

std::string debug_f64(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  const double magnitude = std::fabs(value);
  // Zero stays in fixed form. For example, 2.5e-5 comes from to_chars as "2.5e-05"; its exponent
  // text "-05" parses to -5 and is rewritten as "2.5e-5". Likewise "1e+16" loses the '+' and
  // becomes "1e16".
  if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
    // Shortest round-trip digits; the exponent without '+' or leading zeros.
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string text(buffer, end);
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::string_view digits = std::string_view(text).substr(e + 1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    return text.substr(0, e) + "e" + std::to_string(exponent);
  }
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  std::string text(buffer, end);
  // The shortest fixed form of an integral value has no point (1.0 comes out as "1"), so ".0" is
  // appended.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace platform::cli

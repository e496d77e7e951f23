// Decimal number parsing with the fixed failure texts users see in messages.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

namespace platform {

// Failure texts (returned as static strings, never allocated).
inline constexpr std::string_view kEmptyInteger = "cannot parse integer from empty string";
inline constexpr std::string_view kInvalidDigit = "invalid digit found in string";
inline constexpr std::string_view kTooLarge = "number too large to fit in target type";
inline constexpr std::string_view kTooSmall = "number too small to fit in target type";
inline constexpr std::string_view kEmptyFloat = "cannot parse float from empty string";
inline constexpr std::string_view kInvalidFloat = "invalid float literal";

template <class T>
using Parsed = std::expected<T, std::string_view>;

// Optional '+' or '-', then one or more ASCII digits; nothing else.
Parsed<std::int64_t> parse_i64(std::string_view text);
// Optional '+', then one or more ASCII digits; a '-' is an invalid digit.
Parsed<std::uint64_t> parse_u64(std::string_view text);
Parsed<std::uint32_t> parse_u32(std::string_view text);
// Optional sign, digits with an optional point and fraction (a leading or trailing point allowed)
// and an optional exponent; or "inf", "infinity", "nan" in any letter case. Overflow gives an
// infinity, underflow zero.
Parsed<double> parse_f64(std::string_view text);

}  // namespace platform

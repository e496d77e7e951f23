/*
 * Turns one raw option value into a typed Value appended to the caller's vector. Texts are kept as
 * strings; numbers go through the shared number parsers, and integers are then checked against the
 * option's inclusive range. Failures come back as a ConvertError, and nothing is appended when
 * conversion fails.
 */
#include "platform/cli/convert.hpp"

#include <fmt/format.h>

#include "platform/text/parse_number.hpp"
#include "platform/text/utf8.hpp"

namespace platform::cli {
namespace {

ConvertError invalid(std::string reason) {
  return ConvertError{ConvertFailure::invalid, std::move(reason)};
}

}  // namespace

std::optional<ConvertError> convert_value(const Arg& arg, const std::string& raw,
                                          std::vector<Value>& values) {
  // Only path values skip this check, so a path keeps any bytes unchanged; text and number values
  // must be valid UTF-8 before they are read.
  if (arg.type != ValueType::path && !is_valid_utf8(raw)) {
    return ConvertError{ConvertFailure::invalid_utf8, ""};
  }
  switch (arg.type) {
    case ValueType::flag:
    case ValueType::path:
    case ValueType::text:
      values.emplace_back(std::in_place_type<std::string>, raw);
      return std::nullopt;
    case ValueType::integer: {
      auto value = parse_i64(raw);
      if (!value) return invalid(std::string(value.error()));
      // Both ends are included: with range 1..=10 the value 10 passes and 11 fails with "11 is not
      // in 1..=10".
      if (*value < arg.range.low || *value > arg.range.high) {
        return invalid(fmt::format("{} is not in {}..={}", *value, arg.range.low, arg.range.high));
      }
      values.emplace_back(std::in_place_type<std::int64_t>, *value);
      return std::nullopt;
    }
    case ValueType::unsigned64: {
      auto value = parse_u64(raw);
      if (!value) return invalid(std::string(value.error()));
      values.emplace_back(std::in_place_type<std::uint64_t>, *value);
      return std::nullopt;
    }
    case ValueType::float64: {
      auto value = parse_f64(raw);
      if (!value) return invalid(std::string(value.error()));
      values.emplace_back(std::in_place_type<double>, *value);
      return std::nullopt;
    }
  }
  // Reached only for a type value outside the enumerators; nothing is appended.
  return std::nullopt;
}

}  // namespace platform::cli

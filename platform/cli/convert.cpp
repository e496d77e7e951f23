#include "platform/cli/convert.hpp"

#include <fmt/format.h>

#include "platform/text/parse_number.hpp"
#include "platform/text/utf8.hpp"

namespace platform::cli {
namespace {

std::unexpected<ConvertError> invalid(std::string reason) {
  return std::unexpected(ConvertError{ConvertFailure::invalid, std::move(reason)});
}

}  // namespace

std::expected<Value, ConvertError> convert_value(const Arg& arg, const std::string& raw) {
  if (arg.type == ValueType::path) return Value(raw);
  if (!is_valid_utf8(raw)) return std::unexpected(ConvertError{ConvertFailure::invalid_utf8, ""});
  switch (arg.type) {
    case ValueType::flag:
    case ValueType::path:
    case ValueType::text:
      return Value(raw);
    case ValueType::integer: {
      auto value = parse_i64(raw);
      if (!value) return invalid(std::string(value.error()));
      if (*value < arg.range.low || *value > arg.range.high) {
        return invalid(fmt::format("{} is not in {}..={}", *value, arg.range.low, arg.range.high));
      }
      return Value(*value);
    }
    case ValueType::unsigned64: {
      auto value = parse_u64(raw);
      if (!value) return invalid(std::string(value.error()));
      return Value(*value);
    }
    case ValueType::float64: {
      auto value = parse_f64(raw);
      if (!value) return invalid(std::string(value.error()));
      return Value(*value);
    }
  }
  return Value(raw);
}

}  // namespace platform::cli

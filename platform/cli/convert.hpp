// Conversion of an option's text value into its declared type.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/cli/arg.hpp"
#include "platform/cli/matches.hpp"

namespace platform::cli {

enum class ConvertFailure {
  invalid_utf8,  // a non-path value that is not valid UTF-8
  invalid,       // see `reason`
};

struct ConvertError {
  ConvertFailure kind;
  std::string reason;
};

// Flags are not converted here. Integers outside the declared range fail with
// "{value} is not in {low}..={high}"; texts that do not read fail with the number parser's text.
std::expected<Value, ConvertError> convert_value(const Arg& arg, const std::string& raw);

}  // namespace platform::cli

// Conversion of an option's text value into its declared type.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Converts `raw` and appends the value to `values`. Flags are not converted here. Integers outside
// the declared range fail with "{value} is not in {low}..={high}"; texts that do not read fail
// with the number parser's text.
std::optional<ConvertError> convert_value(const Arg& arg, const std::string& raw,
                                          std::vector<Value>& values);

}  // namespace platform::cli

// The parser's error reports: "error: " and the message, tips, usage and the closing hint.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cli/arg.hpp"
#include "platform/cli/report.hpp"
#include "platform/cli/styled_text.hpp"

namespace platform::cli {

// Assembles a report on standard error with status 2. Tips follow the message after a blank
// line, one "  tip: " line each; the usage line, when there is one, follows after another blank
// line; the last line is "For more information, try '--help'.".
Report error_report(const StyledText& message, const std::vector<StyledText>& tips,
                    const std::optional<StyledText>& usage);

// The messages (everything after "error: ").
StyledText unexpected_argument(std::string_view argument);
StyledText invalid_value(std::string_view raw, const Arg& arg, std::string_view reason);
StyledText value_required(const Arg& arg);
StyledText used_multiple_times(const Arg& arg);
StyledText unexpected_value(std::string_view value, const Arg& arg);
StyledText missing_required(const std::vector<const Arg*>& missing);
StyledText unrecognized_subcommand(std::string_view name);
StyledText missing_subcommand(std::string_view usage_name, const std::vector<std::string>& names);
inline constexpr std::string_view kInvalidUtf8Arguments =
    "invalid UTF-8 was detected in one or more arguments";

// Tips.
StyledText similar_tip(std::string_view kind, const std::vector<std::string>& names);

}  // namespace platform::cli

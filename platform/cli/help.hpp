// Usage lines and help texts generated from a command's declarations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cli/arg.hpp"
#include "platform/cli/styled_text.hpp"

namespace platform::cli {

class Command;

// The value name shown for `arg`: its declared one, or its id in upper case.
std::string value_name(const Arg& arg);

// An option as written in messages: "--minMappingQuality <MIN_MAPPING_QUALITY>", "--verbose",
// "--scoreFileName <SCORE_FILE_NAME>...", "--ignoreForNormalization
// [<IGNORE_FOR_NORMALIZATION>...]".
StyledText usage_form(const Arg& arg);
std::string usage_form_text(const Arg& arg);

// The usage of the help: "velkin [OPTIONS] --bam <BAM> --outFileName <OUT_FILE_NAME>", "orsimo
// <COMMAND>".
StyledText help_usage(const Command& command, std::string_view usage_name);

// The usage of an error that knows which options were used: the required options, then the used
// ones (by id, first use first), with no "[OPTIONS]".
StyledText used_usage(const Command& command, std::string_view usage_name,
                      const std::vector<std::string>& used_ids);

// "Usage: " and the usage.
StyledText usage_line(const StyledText& usage);

// The whole help text, ending with a line feed.
StyledText help_text(const Command& command, std::string_view usage_name);

// The help of the generated `help` subcommand itself.
StyledText help_subcommand_help(std::string_view usage_name);

inline constexpr std::string_view kHelpSubcommandAbout =
    "Print this message or the help of the given subcommand(s)";

}  // namespace platform::cli

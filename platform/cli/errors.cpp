/*
 * Builds the parser's error messages as styled text and wraps them into a report for standard
 * error with exit status 2. Each message function returns only the text after "error:", with the
 * offending input in the invalid style and suggested names in the valid style. error_report then
 * prepends the label and appends tips, the usage line and the closing help hint.
 */
#include "platform/cli/errors.hpp"

#include "platform/cli/help.hpp"

namespace platform::cli {

Report error_report(const StyledText& message, const std::vector<StyledText>& tips,
                    const std::optional<StyledText>& usage) {
  Report report;
  report.body.add("error:", Style::error).add(" ").add(message);
  // This newline and the one each tip starts with leave a blank line between the message and the
  // first tip.
  if (!tips.empty()) report.body.add("\n");
  for (const StyledText& tip : tips) {
    report.body.add("\n  ").add("tip:", Style::valid).add(" ").add(tip);
  }
  // Callers pass the bare usage; usage_line adds the "Usage:" header here.
  if (usage) report.body.add("\n\n").add(usage_line(*usage));
  report.body.add("\n\nFor more information, try '").add("--help", Style::literal).add("'.\n");
  report.to_stdout = false;
  report.status = 2;
  return report;
}

StyledText unexpected_argument(std::string_view argument) {
  StyledText out;
  return out.add("unexpected argument '").add(argument, Style::invalid).add("' found");
}

StyledText invalid_value(std::string_view raw, const Arg& arg, std::string_view reason) {
  StyledText out;
  out.add("invalid value '").add(raw, Style::invalid).add("' for '");
  // usage_form keeps its literal style for the option name, while the other messages flatten the
  // form to plain text and give it one style.
  out.add(usage_form(arg)).add("': ").add(reason);
  return out;
}

StyledText value_required(const Arg& arg) {
  StyledText out;
  // The whole form, value name included, is flattened to plain text so it takes the invalid style
  // as one piece.
  out.add("a value is required for '").add(usage_form_text(arg), Style::invalid);
  return out.add("' but none was supplied");
}

StyledText used_multiple_times(const Arg& arg) {
  StyledText out;
  out.add("the argument '").add(usage_form_text(arg), Style::invalid);
  return out.add("' cannot be used multiple times");
}

StyledText unexpected_value(std::string_view value, const Arg& arg) {
  StyledText out;
  out.add("unexpected value '").add(value, Style::invalid).add("' for '");
  out.add(usage_form_text(arg), Style::literal).add("' found; no more were expected");
  return out;
}

StyledText missing_required(const std::vector<const Arg*>& missing) {
  StyledText out;
  out.add("the following required arguments were not provided:");
  for (const Arg* arg : missing) out.add("\n  ").add(usage_form_text(*arg), Style::valid);
  return out;
}

StyledText unrecognized_subcommand(std::string_view name) {
  StyledText out;
  return out.add("unrecognized subcommand '").add(name, Style::invalid).add("'");
}

StyledText missing_subcommand(std::string_view usage_name, const std::vector<std::string>& names) {
  StyledText out;
  out.add("'").add(usage_name, Style::invalid);
  out.add("' requires a subcommand but one was not provided");
  // With no subcommand names, the bracketed list is left out entirely.
  if (!names.empty()) {
    out.add("\n  [subcommands: ");
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) out.add(", ");
      out.add(names[i], Style::valid);
    }
    out.add("]");
  }
  return out;
}

StyledText similar_tip(std::string_view kind, const std::vector<std::string>& names) {
  StyledText out;
  // One name gives "a similar X exists: 'a'"; two give "some similar Xs exist: 'a', 'b'", the kind
  // made plural by appending s.
  if (names.size() == 1) {
    out.add("a similar ").add(kind).add(" exists: ");
  } else {
    out.add("some similar ").add(kind).add("s exist: ");
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out.add(", ");
    out.add("'").add(names[i], Style::valid).add("'");
  }
  return out;
}

}  // namespace platform::cli

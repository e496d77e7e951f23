// What the parser shows instead of a parse result: help, version or an error, with its exit status.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "platform/cli/styled_text.hpp"

namespace platform::cli {

struct Report {
  StyledText body;
  bool to_stdout = false;
  int status = 2;

  // The text as written to a pipe or file.
  std::string text() const { return body.plain(); }
};

// Writes the report to its stream, styled when that stream is a terminal, and ends the process
// with its status. A failed write is ignored: the status is what the caller relies on.
[[noreturn]] void exit_with(const Report& report);

// Runs `parse` on the process arguments (the program's path first) and returns its value; a
// report (help, version or a command-line error) is printed and ends the process instead.
template <class T>
T parse_or_exit(std::expected<T, Report> (*parse)(std::span<const std::string>), int argc,
                char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  std::expected<T, Report> parsed = parse(args);
  if (!parsed) exit_with(parsed.error());
  return std::move(*parsed);
}

}  // namespace platform::cli

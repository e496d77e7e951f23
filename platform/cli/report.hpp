// What the parser shows instead of a parse result: help, version or an error, with its exit status.
#pragma once

#include <string>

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

}  // namespace platform::cli

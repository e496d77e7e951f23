#include "platform/cli/report.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform::cli {

void exit_with(const Report& report) {
  FILE* stream = report.to_stdout ? stdout : stderr;
  const bool terminal = ::isatty(report.to_stdout ? STDOUT_FILENO : STDERR_FILENO) == 1;
  const std::string text = terminal ? report.body.ansi() : report.body.plain();
  (void)std::fwrite(text.data(), 1, text.size(), stream);
  (void)std::fflush(stream);
  std::exit(report.status);
}

}  // namespace platform::cli

#include "platform/cli/report.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform::cli {

void exit_with(const Report& report) {
  // A reader that has gone away (as in `velkin --help | head -1`) must not turn the status into
  // a signal: the write fails quietly instead.
  ::signal(SIGPIPE, SIG_IGN);
  FILE* stream = report.to_stdout ? stdout : stderr;
  const bool terminal = ::isatty(report.to_stdout ? STDOUT_FILENO : STDERR_FILENO) == 1;
  const std::string text = terminal ? report.body.ansi() : report.body.plain();
  (void)std::fwrite(text.data(), 1, text.size(), stream);
  (void)std::fflush(stream);
  std::exit(report.status);
}

}  // namespace platform::cli

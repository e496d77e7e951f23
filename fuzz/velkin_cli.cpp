// velkin's command line from any argument vector: a Cli or a report, never an exit or a crash.
#include <cstddef>
#include <cstdint>

#include "cli.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto args = fuzz::argument_vector("velkin", fuzz::as_text(data, size));
  auto parsed = velkin::try_parse_cli(args);
  if (!parsed) {
    const auto& report = parsed.error();
    const std::string text = report.text();
    if (text.empty()) fuzz::violated("empty report");
    if (report.status != 0 && report.status != 2) fuzz::violated("report status not 0 or 2");
    if (report.status == 2 && report.to_stdout) fuzz::violated("error report on standard output");
    return 0;
  }
  const std::string debug = velkin::fmt_cli_debug(*parsed);
  if (debug.rfind("Cli { ", 0) != 0) fuzz::violated("debug text without its head");
  return 0;
}

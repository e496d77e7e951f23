// orsimo's command line from any argument vector, then the run parameters it leads to: a Cli or a
// report, parameters or an error value, never an exit or a crash.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <variant>

#include "fuzz_support.hpp"
#include "orsimo/src/cli.hpp"
#include "orsimo/src/params.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto args = fuzz::argument_vector("orsimo", fuzz::as_text(data, size));
  auto parsed = orsimo::try_parse_cli(args);
  if (!parsed) {
    fuzz::check_report(parsed.error());
    return 0;
  }
  const auto& common = std::visit(
      [](const auto& command) -> const orsimo::CommonArgs& { return command.common; }, *parsed);
  if (common.score_file_name.empty() || common.regions_file_name.empty()) {
    fuzz::violated("a required list came back empty");
  }
  auto params = orsimo::make_params(*parsed);
  if (!params) return 0;
  if (params->columns_per_sample > std::numeric_limits<std::int64_t>::max()) {
    fuzz::violated("more columns than the checked lengths allow");
  }
  return 0;
}

#include "orsimo/src/matrix_main.hpp"

#include <new>
#include <stdexcept>
#include <variant>

#include "orsimo/src/cli.hpp"
#include "orsimo/src/params.hpp"
#include "orsimo/src/run_matrix.hpp"

namespace orsimo {

platform::Result<> matrix_main(int argc, char** argv) {
  const Cli cli = parse_cli(argc, argv);
  auto params = make_params(cli);
  if (!params) return platform::fail(std::move(params.error()));
  if (auto usable = check_params(*params); !usable) return usable;
  CommonArgs common = std::visit([](const auto& command) { return command.common; }, cli);
  try {
    return run_matrix(std::move(common), *params);
  } catch (const std::bad_alloc&) {
    // Lengths far beyond any genome can ask for rows larger than memory; report it as a run
    // error rather than ending abruptly.
    return platform::fail("out of memory");
  } catch (const std::length_error&) {
    return platform::fail("out of memory");
  }
}

}  // namespace orsimo

/*
 * Turns the command line into run parameters and returns their error when they cannot be made;
 * otherwise it runs the matrix inside out_of_memory_as_error and returns that result.
 */
#include "orsimo/src/matrix_main.hpp"

#include <variant>

#include "orsimo/src/cli.hpp"
#include "orsimo/src/params.hpp"
#include "orsimo/src/run_matrix.hpp"
#include "platform/error/out_of_memory.hpp"

namespace orsimo {

platform::Result<> matrix_main(int argc, char** argv) {
  const Cli cli = parse_cli(argc, argv);
  auto params = make_params(cli);
  if (!params) return platform::fail(std::move(params.error()));
  CommonArgs common = std::visit([](const auto& command) { return command.common; }, cli);
  return platform::out_of_memory_as_error([&] { return run_matrix(std::move(common), *params); });
}

}  // namespace orsimo

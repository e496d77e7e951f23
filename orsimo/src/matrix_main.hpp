// The program's main function: command line, run parameters, then the run.
#pragma once

#include "platform/error/error.hpp"

namespace orsimo {

platform::Result<> matrix_main(int argc, char** argv);

}  // namespace orsimo

// One whole velkin run, from the command line to the written track.
#pragma once

#include "platform/error/error.hpp"

namespace velkin {

platform::Result<> run_coverage(int argc, char** argv);

}  // namespace velkin

// One matrix run, from the region and score files to the written outputs.
#pragma once

#include "cli.hpp"
#include "params.hpp"
#include "platform/error/error.hpp"

namespace orsimo {

platform::Result<> run_matrix(CommonArgs common, const Params& params);

}  // namespace orsimo

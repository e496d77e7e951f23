// The plain-text matrix: a "#" header of sample labels, then the values with four decimals.
#pragma once

#include <string>
#include <vector>

#include "orsimo/src/params.hpp"
#include "orsimo/src/rows/score_matrix.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/atomic_output.hpp"

namespace orsimo {

// Writes the whole file to `file`, which stays uncommitted; failures are the writer's own.
platform::Result<> write_matrix_values(platform::AtomicOutput& file, const ScoreMatrix& matrix,
                                       const std::vector<std::string>& sample_labels,
                                       const Params& params);

}  // namespace orsimo

// The regions in matrix order as 12-column BED lines plus the group label.
#pragma once

#include <string>

#include "orsimo/src/rows/score_matrix.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/atomic_output.hpp"

namespace orsimo {

// Writes the whole file to `file`, which stays uncommitted; failures are the writer's own.
platform::Result<> write_sorted_regions(platform::AtomicOutput& file, const ScoreMatrix& matrix);

}  // namespace orsimo

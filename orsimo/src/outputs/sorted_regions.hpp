// The regions in matrix order as 12-column BED lines plus the group label.
#pragma once

#include <string>

#include "orsimo/src/rows/score_matrix.hpp"
#include "platform/error/error.hpp"

namespace orsimo {

platform::Result<> write_sorted_regions(const std::string& path, const ScoreMatrix& matrix);

}  // namespace orsimo

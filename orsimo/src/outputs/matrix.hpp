// The gzipped matrix file: a JSON header line after "@", then one line per row.
#pragma once

#include <string>
#include <vector>

#include "orsimo/src/params.hpp"
#include "orsimo/src/rows/score_matrix.hpp"
#include "platform/error/error.hpp"

namespace orsimo {

platform::Result<> write_matrix(const std::string& path, const ScoreMatrix& matrix,
                                const std::vector<std::string>& sample_labels,
                                const Params& params);

}  // namespace orsimo

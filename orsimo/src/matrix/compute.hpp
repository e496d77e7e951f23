// Rows of the matrix: one per region, computed in parallel, then gathered by group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bed_reader.hpp"
#include "matrix/score_matrix.hpp"
#include "params.hpp"
#include "platform/pool/thread_pool.hpp"
#include "score_files.hpp"

namespace orsimo {

// Computes the row of every region on the pool; element i is the row of region i.
std::vector<RowResult> compute_rows(platform::ThreadPool& pool, const std::vector<Region>& regions,
                                    const Params& params, const std::vector<ScoreFile>& score_files,
                                    const std::vector<std::string>& paths, std::int64_t k);

// Keeps the rows no threshold removed, ordered by group, in one matrix; writes the progress line.
ScoreMatrix collect_rows(std::vector<RowResult> rows, const std::vector<Region>& regions,
                         const std::vector<std::string>& groups, std::size_t cols,
                         const Params& params);

}  // namespace orsimo

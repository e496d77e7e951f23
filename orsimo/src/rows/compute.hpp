// Rows of the matrix: one per region, computed on the pool straight into the region's place in
// the matrix.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "orsimo/src/params.hpp"
#include "orsimo/src/regions/region.hpp"
#include "orsimo/src/rows/score_matrix.hpp"
#include "orsimo/src/sampling/sample_segment.hpp"
#include "orsimo/src/sampling/score_files.hpp"
#include "platform/bigwig/reader.hpp"
#include "platform/error/error.hpp"
#include "platform/pool/thread_pool.hpp"

namespace orsimo {

// What one pool thread owns while rows are computed: its own reader of every score file (a
// reader's values query must not be shared) and its buffers, which hold one score file's part of
// the row in progress and never a whole row. Aligned so that neighbouring threads' workspaces do
// not share a cache line.
struct alignas(64) RowWorkspace {
  std::vector<platform::bigwig::Reader> readers;  // one per score file, from the thread's first row
  SampleBuffers buffers;
  std::vector<float> segment;  // bin values of one score file
};

// The row of one region, written into `row` (samples x columns per sample values): each score
// file's columns in transcript direction, finished. Fails only when the thread's readers cannot be
// opened.
platform::Result<RowResult> compute_row(const Region& region, const Params& params,
                                        std::span<const ScoreFile> score_files,
                                        std::span<float> row, RowWorkspace& workspace);

// Computes the row of every region on the pool into `values`, which holds one row per region in
// region order; element i of the result tells what became of row i. The first failure stops the
// computation (rows not yet started are skipped) and is returned.
platform::Result<std::vector<RowResult>> compute_rows(platform::ThreadPool& pool,
                                                      const std::vector<Region>& regions,
                                                      const Params& params,
                                                      const std::vector<ScoreFile>& score_files,
                                                      std::span<float> values);

}  // namespace orsimo

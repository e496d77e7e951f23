// One matrix run, from the region and score files to the written outputs, stage by stage, each
// stage in the folder of its name:
//   regions   the region files read into one list, the blacklist applied;
//   zones     a region's flanks and body as the bases that feed its columns;
//   sampling  the score files, and the bin values of a region's zones read from each;
//   rows      every region's row, computed on the pool straight into its place in the matrix;
//   reorder   the rows collected by group, filtered and sorted as one order, applied once;
//   outputs   the matrix file, the plain-text matrix and the sorted regions: created before the
//             regions are read, written whole, and put in place together at the end.
#pragma once

#include "orsimo/src/cli.hpp"
#include "orsimo/src/params.hpp"
#include "platform/error/error.hpp"

namespace orsimo {

platform::Result<> run_matrix(CommonArgs common, const Params& params);

}  // namespace orsimo

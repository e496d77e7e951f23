// Finishing a computed row: missing values as zero, the row thresholds and the scale.
#pragma once

#include <span>

#include "orsimo/src/params.hpp"

namespace orsimo {

// Finishes `row` in place, in this order: NaN as 0 under --missingDataAsZero, the thresholds
// (which see the values before the scale), the scale. False when a threshold removes the row,
// which is then left unscaled.
bool finish_row(std::span<float> row, const Params& params);

}  // namespace orsimo

// GTF/GFF region files: one region per transcript with exons.
#pragma once

#include <string>

#include "orsimo/src/regions/region.hpp"
#include "platform/error/error.hpp"

namespace orsimo {

// One GTF/GFF file: one region per transcript with exons, appended to `out`. `single_file` tells
// whether it is the run's only region file.
platform::Result<> read_gtf_file(const std::string& path, bool single_file, RegionList& out);

}  // namespace orsimo

// Region files: BED (with BED12 blocks under --metagene), and the reading of every region file of a
// run with the BED or the GTF reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orsimo/src/regions/region.hpp"
#include "platform/error/error.hpp"
#include "platform/text/parse_number.hpp"

namespace orsimo {

enum class RegionFileKind { Bed, Gtf };

// True when the path's extension, ASCII-lowercased, is gtf, gff or gff3.
bool is_gtf_path(std::string_view path);

// Reads every region file in order with the reader of `kind`; the first error ends the reading.
platform::Result<RegionList> read_regions(const std::vector<std::string>& paths,
                                          RegionFileKind kind, bool metagene);

// One BED file, appended to `out`. `single_file` tells whether it is the run's only region file.
platform::Result<> read_bed_file(const std::string& path, bool single_file, bool metagene,
                                 RegionList& out);

}  // namespace orsimo

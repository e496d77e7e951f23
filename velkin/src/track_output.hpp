// Writing the ordered chunk results as a bedGraph or a bigWig file.
#pragma once

#include <span>
#include <string>

#include "chrom_list.hpp"
#include "chunk.hpp"
#include "platform/error/error.hpp"

namespace velkin {

platform::Result<> write_bedgraph(const std::string& path, std::span<const ChunkResult> results);

platform::Result<> write_bigwig(const std::string& path, const ChromList& chroms,
                                std::span<const ChunkResult> results);

}  // namespace velkin

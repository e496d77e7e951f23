// The scale factor of a run: mapped reads from the BAI index, then the chosen normalisation.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bai_index.hpp"
#include "chrom_list.hpp"
#include "cli.hpp"
#include "platform/error/error.hpp"

namespace velkin {

// Per ChromList entry, the mapped-read count of the BAI index's metadata pseudo-bin (0 if none).
std::vector<std::uint64_t> mapped_counts(const BaiIndex& index, const ChromList& chroms);

// Writes the RPGC warning and, with --verbose, the progress line to standard error.
platform::Result<double> compute_scale_factor(const Cli& cli, const ChromList& chroms,
                                              std::span<const std::uint64_t> mapped_counts);

}  // namespace velkin

// The scale factor of a run: mapped reads from the BAI index, then the chosen normalisation.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/error/error.hpp"
#include "velkin/src/cli.hpp"
#include "velkin/src/input/bai_index.hpp"
#include "velkin/src/input/chrom_list.hpp"

namespace velkin {

// Per ChromList entry, the mapped-read count of the BAI index's metadata pseudo-bin (0 if none).
std::vector<std::uint64_t> mapped_counts(const BaiIndex& index, const ChromList& chroms);

// Writes the RPGC warning and, with --verbose, the progress line to standard error.
platform::Result<double> compute_scale_factor(const Cli& cli, const ChromList& chroms,
                                              std::span<const std::uint64_t> mapped_counts);

// The scale factor of the run from the mapped-read counts of `index`. Fails, naming the index
// (cli.bam + ".bai"), when the normalisation needs their total and a reference that takes part in
// it lists reads without a count: an index written without metadata pseudo-bins would give a
// total of 0 and an infinite factor. A reference without reads needs no count; a total of 0
// from counts of 0 is a real one.
platform::Result<double> scale_factor_of(const Cli& cli, const ChromList& chroms,
                                         const BaiIndex& index);

}  // namespace velkin

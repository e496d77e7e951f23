// The scale factor of a run: mapped reads from the BAI index, then the chosen normalisation.
#pragma once

#include "platform/error/error.hpp"
#include "velkin/src/cli.hpp"
#include "velkin/src/input/bai_index.hpp"
#include "velkin/src/input/chrom_list.hpp"

namespace velkin {

// The scale factor of the run from the total of the mapped-read counts in `index` of the
// references not in --ignoreForNormalization; writes the RPGC warning and, with --verbose, the
// progress line to standard error. Fails, naming the index (cli.bam + ".bai"), when the
// normalisation needs the total and a reference that takes part in it lists reads without a
// count: an index written without metadata pseudo-bins would give a total of 0 and an infinite
// factor. A reference without reads needs no count; a total of 0 from counts of 0 is a real one.
platform::Result<double> scale_factor_of(const Cli& cli, const ChromList& chroms,
                                         const BaiIndex& index);

}  // namespace velkin

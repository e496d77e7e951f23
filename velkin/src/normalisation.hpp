// The scale factor of a run: mapped reads from the BAI index, then the chosen normalisation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"
#include "velkin/src/input/bai_index.hpp"
#include "velkin/src/input/chrom_list.hpp"

namespace velkin {

enum class NormalisationMethod { None, RPKM, CPM, BPM, RPGC };

// Without --extendReads, RPGC has no fragment length and assumes this read length instead.
inline constexpr double RPGC_READ_LEN_ESTIMATE = 50.0;

struct NormalisationSettings {
  // An unknown --normalizeUsing is this step's failure: "Unknown --normalizeUsing: {text}".
  platform::Result<NormalisationMethod> method = NormalisationMethod::None;
  std::string method_text;  // --normalizeUsing as typed, for messages
  double scale_factor = 1.0;
  std::optional<std::uint64_t> effective_genome_size;
  std::optional<std::uint32_t> fragment_length;  // --extendReads: RPGC's read length
  std::uint32_t bin_size = 50;
  std::vector<std::string> ignored;  // references left out of the mapped-read total
};

struct ScaleFactor {
  double factor = 1.0;
  std::uint64_t mapped = 0;  // the mapped-read total it was computed from
  // RPGC without a fragment length took RPGC_READ_LEN_ESTIMATE: the run warns of it, whether
  // verbose or not, as the track depends on the guess.
  bool read_length_estimated = false;
};

// The warning line of a factor whose read length was estimated.
inline constexpr std::string_view kReadLengthEstimated =
    "[WARN] RPGC without --extendReads; using read length = 50 as estimate\n";

// The progress line of the factor: "[velkin] mapped={total} normalize={method as typed}
// scale_factor={factor}\n", the factor with six decimals, or NaN, inf or -inf.
std::string scale_factor_line(const ScaleFactor& scale, std::string_view method_text);

// The scale factor of the run from the total of the mapped-read counts in `index` of the
// references not ignored. Fails, naming the index ("{bam_path}.bai"), when the normalisation
// needs the total and a reference that takes part in it lists reads without a count: an index
// written without metadata pseudo-bins would give a total of 0 and an infinite factor. A
// reference without reads needs no count; a total of 0 from counts of 0 is a real one.
platform::Result<ScaleFactor> scale_factor_of(const NormalisationSettings& settings,
                                              const ChromList& chroms, const BaiIndex& index,
                                              const std::string& bam_path);

}  // namespace velkin

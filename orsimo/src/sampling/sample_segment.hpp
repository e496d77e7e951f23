// Score sampling: the bin values of one region's zones from one score file, with the chromosome
// name matching it needs (chr1 <-> 1, chrM <-> MT).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orsimo/src/params.hpp"
#include "orsimo/src/sampling/binning.hpp"
#include "orsimo/src/sampling/score_files.hpp"
#include "orsimo/src/zones/zones.hpp"
#include "platform/bigwig/reader.hpp"

namespace orsimo {

// Working space of the sampling, reused from row to row so that the hot path does not allocate
// once the buffers have grown.
struct SampleBuffers {
  std::vector<Zone> zones;                  // the zones clipped for one score file
  std::vector<std::uint64_t> zone_lengths;  // their layout positions
  LayoutValues bases;                       // per-base values of all zones of the region
  BinScratch scratch;
};

// A chromosome as a score file spells it, with its length.
struct ChromMatch {
  std::string_view name;
  std::uint32_t length = 0;
};

// The other common spelling of a chromosome name: chr1 <-> 1, chrM <-> MT.
std::string chrom_alias(std::string_view name);

// Looks `name` up, then its alternative name; the first one the table holds decides.
std::optional<ChromMatch> find_chrom_length(const ChromLengths& chrom_lengths,
                                            std::string_view name);

// The chromosome of a region as a score file knows it: the name itself, else its alternative, else
// the alternative of that (chrMT -> MT -> chrM); nothing when the file has none of them.
std::optional<ChromMatch> resolve_chrom(const ChromLengths& chrom_lengths, std::string_view name);

// The bin values of `zones` from one score file into `out`: the zones' bins after clipping at the
// chromosome end (fewer than the columns per sample when clipping took bins away, cut there when
// it made more), or a NaN value per column for a chromosome the file lacks. Bases before position 0
// hold no data: they are missing values (zeros under --missingDataAsZero) that take no memory,
// however many there are. A layout ends after 2^64 - 1 positions. Never fails: what cannot be read
// is NaN.
void sample_segment(platform::bigwig::Reader& reader, const ScoreFile& score_file,
                    std::string_view chrom, std::span<const Zone> zones, const Params& params,
                    SampleBuffers& buffers, std::vector<float>& out);

}  // namespace orsimo

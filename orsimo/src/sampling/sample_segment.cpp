/*
 * Produces one score file's row of bin values for a region. The region's chromosome name is first
 * matched against the file's table. The zones are then copied and clipped at that chromosome's
 * end, and their per-base values are laid out end to end, with bases below position 0 held as
 * gaps. Each zone's bins are computed over its own stretch of that layout into consecutive slices
 * of the output. All working storage comes from the caller's SampleBuffers, which is overwritten
 * on every call.
 */
#include "orsimo/src/sampling/sample_segment.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "orsimo/src/regions/coordinates.hpp"
#include "orsimo/src/sampling/bigwig_reader.hpp"
#include "orsimo/src/zones/chop.hpp"

namespace orsimo {
namespace {

// The value of every column when the file lacks the chromosome.
constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();

// Looks the name up only as given; trying the alias spellings is left to the callers.
std::optional<ChromMatch> find_exact(const ChromLengths& chrom_lengths, std::string_view name) {
  const auto found = chrom_lengths.find(name);
  if (found == chrom_lengths.end()) return std::nullopt;
  return ChromMatch{found->first, found->second};
}

// Copies the zones into reused storage; each score file clips its own copy.
void copy_zones(std::span<const Zone> zones, std::vector<Zone>& copy) {
  // Resizing keeps the vectors of the zones that remain, so assign can reuse their capacity from
  // the previous call.
  copy.resize(zones.size());
  for (std::size_t i = 0; i < zones.size(); ++i) {
    copy[i].intervals.assign(zones[i].intervals.begin(), zones[i].intervals.end());
    copy[i].bins = zones[i].bins;
  }
}

// Lays the clipped zones end to end into `values`: the bases before position 0 as gaps, the others
// read from the file. `lengths` receives each zone's layout positions. Positions past 2^64 - 1
// are left out.
void lay_out(platform::bigwig::Reader& reader, const ChromMatch& chrom, std::span<const Zone> zones,
             LayoutValues& values, std::vector<std::uint64_t>& lengths) {
  constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
  values.gaps.clear();
  values.size = 0;
  lengths.clear();
  // Two passes: this one only counts, building the gaps and zone lengths and summing the stored
  // positions so `stored` is sized once; the second reads each interval's part at or above 0 into
  // the next slice of it.
  std::uint64_t stored = 0;
  std::uint64_t gap_positions = 0;
  for (const Zone& zone : zones) {
    const std::uint64_t zone_start = values.size;
    for (const Interval& iv : zone.intervals) {
      // The bases below 0 of one interval become one gap at the current layout end: e.g. [-5, 3)
      // gives a gap of 5 positions followed by 3 stored ones. The cap at kLast - size keeps size
      // from passing 2^64 - 1; once it is reached, later intervals add nothing.
      const std::uint64_t below =
          std::min(base_count(iv.start, std::min<std::int64_t>(iv.end, 0)), kLast - values.size);
      if (below > 0) {
        // `before` records the gap positions already laid, which lets a layout position be turned
        // into its index in `stored`.
        values.gaps.push_back({values.size, below, gap_positions});
        gap_positions += below;
        values.size += below;
      }
      const std::uint64_t on =
          std::min(base_count(std::max<std::int64_t>(iv.start, 0), iv.end), kLast - values.size);
      stored += on;
      values.size += on;
    }
    // A zone's length counts its gap and stored positions alike; the binning loop adds it up to
    // find where the next zone starts.
    lengths.push_back(values.size - zone_start);
  }

  // Every stored interval lies within the chromosome, whose length fits 32 bits.
  values.stored.resize(stored);
  std::size_t position = 0;
  // `left` keeps the reads within the total counted above: an interval gets at most what remains,
  // and nothing once that is used up.
  std::uint64_t left = stored;
  for (const Zone& zone : zones) {
    for (const Interval& iv : zone.intervals) {
      const std::int64_t start = std::max<std::int64_t>(iv.start, 0);
      const auto count = static_cast<std::size_t>(std::min(base_count(start, iv.end), left));
      // Skips an interval with nothing left to read, so no empty read reaches the reader.
      if (count == 0) continue;
      read_interval(reader, chrom.name, chrom.length,
                    {start, start + static_cast<std::int64_t>(count)},
                    std::span<float>(values.stored).subspan(position, count));
      // Each read fills the next `count` values, so `stored` holds layout order with the gaps left
      // out.
      position += count;
      left -= count;
    }
  }
}

}  // namespace

// The chrM check comes before the prefix rule, which would otherwise turn chrM into M. For other
// names a leading chr is dropped or added: chr1 -> 1, 1 -> chr1.
std::string chrom_alias(std::string_view name) {
  if (name == "chrM") return "MT";
  if (name.starts_with("chr")) return std::string(name.substr(3));
  if (name == "MT") return "chrM";
  std::string alias = "chr";
  alias += name;
  return alias;
}

std::optional<ChromMatch> find_chrom_length(const ChromLengths& chrom_lengths,
                                            std::string_view name) {
  // An empty table matches nothing, so no lookup is tried and no alias string is built.
  if (chrom_lengths.empty()) return std::nullopt;
  if (auto found = find_exact(chrom_lengths, name)) return found;
  return find_exact(chrom_lengths, chrom_alias(name));
}

// For chrMT the names tried are chrMT, MT, MT again and chrM; for chr1 they are chr1, 1, 1 and
// chr1.
std::optional<ChromMatch> resolve_chrom(const ChromLengths& chrom_lengths, std::string_view name) {
  if (auto found = find_chrom_length(chrom_lengths, name)) return found;
  return find_chrom_length(chrom_lengths, chrom_alias(name));
}

void sample_segment(platform::bigwig::Reader& reader, const ScoreFile& score_file,
                    std::string_view chrom, std::span<const Zone> zones, const Params& params,
                    SampleBuffers& buffers, std::vector<float>& out) {
  const std::size_t columns = params.columns_per_sample;
  out.clear();
  const std::optional<ChromMatch> match = resolve_chrom(score_file.chrom_lengths, chrom);
  // A chromosome the file lacks gives one NaN per column, whatever the zones' bin count.
  if (!match) {
    out.assign(columns, kMissing);
    return;
  }

  std::vector<Zone>& clipped = buffers.zones;
  copy_zones(zones, clipped);
  // clip_zones recounts the bins of any zone that lost bases at the end, so the bins summed below
  // can be fewer than the columns.
  clip_zones(clipped, match->length, params.bin_size);

  LayoutValues& bases = buffers.bases;
  lay_out(reader, *match, clipped, bases, buffers.zone_lengths);
  bases.gaps_are_zero = params.missing_data_as_zero;
  // Both kinds of missing base become 0 together: NaN values read from the file are replaced here,
  // and the flag above makes the binning count gap positions as 0.
  if (params.missing_data_as_zero) {
    for (float& v : bases.stored) {
      if (std::isnan(v)) v = 0.0f;
    }
  }

  // Bins past the last column are never placed, so they are not computed.
  std::uint64_t bins = 0;
  for (const Zone& zone : clipped) bins = add_counts(bins, zone.bins);
  out.reserve(columns);
  // A short row stays short and is not padded; extra bins are cut off at the column count.
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bins, columns)));
  std::uint64_t offset = 0;
  std::size_t written = 0;
  // E.g. zones of 2, 0 and 3 bins with 4 columns: zone 0 writes 2 values, zone 1 is skipped, and
  // zone 2 is asked for all 3 bins but writes only its first 2.
  for (std::size_t z = 0; z < clipped.size() && written < out.size(); ++z) {
    const std::uint64_t length = buffers.zone_lengths[z];
    if (clipped[z].bins > 0) {
      const auto count =
          static_cast<std::size_t>(std::min<std::uint64_t>(clipped[z].bins, out.size() - written));
      bin_zone(bases, offset, length, clipped[z].bins, params.average_type,
               std::span<float>(out).subspan(written, count), buffers.scratch);
      written += count;
    }
    // The offset advances for zones without bins too, so every later zone is binned at its own
    // layout position.
    offset += length;
  }
}

}  // namespace orsimo

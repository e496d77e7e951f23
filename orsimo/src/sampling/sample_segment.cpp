#include "orsimo/src/sampling/sample_segment.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "orsimo/src/sampling/bigwig_reader.hpp"
#include "orsimo/src/zones/chop.hpp"

namespace orsimo {
namespace {

constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();

std::optional<ChromMatch> find_exact(const ChromLengths& chrom_lengths, std::string_view name) {
  const auto found = chrom_lengths.find(name);
  if (found == chrom_lengths.end()) return std::nullopt;
  return ChromMatch{found->first, found->second};
}

// Copies the zones into reused storage; each score file clips its own copy.
void copy_zones(std::span<const Zone> zones, std::vector<Zone>& copy) {
  copy.resize(zones.size());
  for (std::size_t i = 0; i < zones.size(); ++i) {
    copy[i].intervals.assign(zones[i].intervals.begin(), zones[i].intervals.end());
    copy[i].bins = zones[i].bins;
  }
}

std::uint64_t zone_length(const Zone& zone) {
  std::uint64_t length = 0;
  for (const Interval& iv : zone.intervals) length += static_cast<std::uint64_t>(iv.end - iv.start);
  return length;
}

}  // namespace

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
  if (chrom_lengths.empty()) return std::nullopt;
  if (auto found = find_exact(chrom_lengths, name)) return found;
  return find_exact(chrom_lengths, chrom_alias(name));
}

std::optional<ChromMatch> resolve_chrom(const ChromLengths& chrom_lengths, std::string_view name) {
  if (auto found = find_chrom_length(chrom_lengths, name)) return found;
  return find_chrom_length(chrom_lengths, chrom_alias(name));
}

void sample_segment(platform::bigwig::Reader& reader, const ScoreFile& score_file,
                    std::string_view chrom, std::span<const Zone> zones, const Params& params,
                    std::int64_t k, SampleBuffers& buffers, std::vector<float>& out) {
  const auto columns = static_cast<std::size_t>(std::max<std::int64_t>(k, 0));
  out.clear();
  const std::optional<ChromMatch> match = resolve_chrom(score_file.chrom_lengths, chrom);
  if (!match) {
    out.assign(columns, kMissing);
    return;
  }

  std::vector<Zone>& clipped = buffers.zones;
  copy_zones(zones, clipped);
  clip_zones(clipped, match->length, params.bin_size);

  std::uint64_t total = 0;
  std::uint64_t bins = 0;
  for (const Zone& zone : clipped) {
    total += zone_length(zone);
    bins += zone.bins;
  }
  std::vector<float>& bases = buffers.bases;
  bases.resize(total);
  std::size_t position = 0;
  for (const Zone& zone : clipped) {
    for (const Interval& iv : zone.intervals) {
      const auto length = static_cast<std::size_t>(iv.end - iv.start);
      read_interval(reader, match->name, match->length, iv,
                    std::span<float>(bases).subspan(position, length));
      position += length;
    }
  }
  if (params.missing_data_as_zero) {
    for (float& v : bases) {
      if (std::isnan(v)) v = 0.0f;
    }
  }

  out.reserve(std::max<std::uint64_t>(bins, columns));
  out.resize(bins);
  std::uint64_t offset = 0;
  std::size_t written = 0;
  for (const Zone& zone : clipped) {
    const std::uint64_t length = zone_length(zone);
    if (zone.bins > 0) {
      bin_zone(bases, offset, length, zone.bins, params.average_type,
               std::span<float>(out).subspan(written, zone.bins), buffers.scratch);
      written += zone.bins;
    }
    offset += length;
  }
}

}  // namespace orsimo

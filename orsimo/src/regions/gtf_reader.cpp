#include "orsimo/src/regions/gtf_reader.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "orsimo/src/regions/region_file.hpp"
#include "platform/container/insertion_ordered_map.hpp"
#include "platform/text/ascii_case.hpp"
#include "platform/text/fields.hpp"
#include "platform/text/parse_number.hpp"
#include "platform/text/utf8.hpp"

namespace orsimo {
namespace {

using platform::Result;

// A transcript being gathered from GTF lines; uninitialised while `chrom` is empty.
struct Transcript {
  std::string chrom;
  std::string name;
  std::vector<Interval> exons;  // line order until flushed
  std::string score;
  std::size_t group = 0;
  char strand = '.';
};

// Transcripts by transcript_id, in the order their ids were first seen.
using TranscriptMap = platform::InsertionOrderedMap<Transcript>;

// The attributes a transcript needs; a later piece with the same key replaces an earlier one.
struct TranscriptAttributes {
  std::optional<std::string_view> transcript_id;
  std::optional<std::string_view> transcript_name;
  std::optional<std::string_view> gene_name;
};

std::string_view trim_quotes(std::string_view text) {
  while (text.starts_with('"')) text.remove_prefix(1);
  while (text.ends_with('"')) text.remove_suffix(1);
  return text;
}

// Pieces "key value" separated by ';' (quotes give no protection). A piece without white space
// has no value, so GFF3's key=value pieces are not attributes here.
TranscriptAttributes parse_attributes(std::string_view field) {
  TranscriptAttributes attributes;
  while (true) {
    const std::size_t semicolon = field.find(';');
    const std::string_view piece = platform::trim_white_space(field.substr(0, semicolon));
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const std::size_t space = platform::white_space_length(piece, i);
      if (space == 0) continue;
      const std::string_view key = piece.substr(0, i);
      const std::string_view value =
          trim_quotes(platform::trim_white_space(piece.substr(i + space)));
      if (key == "transcript_id") attributes.transcript_id = value;
      if (key == "transcript_name") attributes.transcript_name = value;
      if (key == "gene_name") attributes.gene_name = value;
      break;
    }
    if (semicolon == std::string_view::npos) return attributes;
    field.remove_prefix(semicolon + 1);
  }
}

Result<std::int64_t> parse_coordinate(std::string_view text, const char* what,
                                      std::string_view path_text, std::size_t number) {
  const auto value = platform::parse_i64(text);
  if (value) return *value;
  return platform::fail(platform::Error(std::string(value.error()))
                            .context(fmt::format("bad {} at {}:{}", what, path_text, number)));
}

// A start as a 0-based position: GTF positions are 1-based and inclusive. The lowest 64-bit
// number has no 0-based position, so it is too small like a number below the range.
Result<std::int64_t> parse_start(std::string_view text, std::string_view path_text,
                                 std::size_t number) {
  const auto start = parse_coordinate(text, "start", path_text, number);
  if (!start) return start;
  if (*start == std::numeric_limits<std::int64_t>::min()) {
    return platform::fail(platform::Error(std::string(platform::kTooSmall))
                              .context(fmt::format("bad start at {}:{}", path_text, number)));
  }
  return *start - 1;
}

// The entry that a line of transcript `id` on `chrom` joins: the transcript's entry, unless that
// already holds another chromosome. Then the line belongs to the transcript's entry on its own
// chromosome (as UCSC files list one transcript on chrX and chrY), keyed by the chromosome and the
// id joined by a tab: no field holds a tab, so such a key never meets an id or another pair.
Transcript& transcript_entry(TranscriptMap& transcripts, std::string_view id,
                             std::string_view chrom) {
  Transcript& first = transcripts.get_or_insert(id);
  if (chrom.empty() || first.chrom.empty() || first.chrom == chrom) return first;
  return transcripts.get_or_insert(fmt::format("{}\t{}", chrom, id));
}

// One exon or transcript line, added to its transcript; other lines are skipped.
Result<> add_gtf_line(std::span<const std::string_view> fields, std::string_view path_text,
                      std::size_t number, std::size_t group, TranscriptMap& transcripts) {
  if (fields.size() < 9) return {};
  const bool exon = platform::equals_ascii_lowercase(fields[2], "exon");
  if (!exon && !platform::equals_ascii_lowercase(fields[2], "transcript")) return {};
  const auto start = parse_start(fields[3], path_text, number);
  if (!start) return platform::fail(std::move(start.error()));
  const auto end = parse_coordinate(fields[4], "end", path_text, number);
  if (!end) return platform::fail(std::move(end.error()));

  const TranscriptAttributes attributes = parse_attributes(fields[8]);
  if (!attributes.transcript_id) return {};
  Transcript& transcript = transcript_entry(transcripts, *attributes.transcript_id, fields[0]);
  if (transcript.chrom.empty()) {
    transcript.chrom = fields[0];
    transcript.strand = strand_of(fields[6]);
    transcript.name = attributes.transcript_name.value_or(
        attributes.gene_name.value_or(*attributes.transcript_id));
    transcript.score = "0";
    transcript.group = group;
  }
  if (exon) transcript.exons.push_back({*start, *end});
  return {};
}

// Moves every transcript with exons into `regions` (exons sorted by start, stably) and empties the
// map.
void flush_transcripts(TranscriptMap& transcripts, std::vector<Region>& regions) {
  for (auto& [id, transcript] : transcripts.take_entries()) {
    if (transcript.exons.empty()) continue;
    std::stable_sort(transcript.exons.begin(), transcript.exons.end(),
                     [](const Interval& a, const Interval& b) { return a.start < b.start; });
    regions.push_back(Region{std::move(transcript.chrom), std::move(transcript.exons),
                             std::move(transcript.name), std::move(transcript.score),
                             transcript.group, transcript.strand});
  }
}

}  // namespace

Result<> read_gtf_file(const std::string& path, bool single_file, RegionList& out) {
  const std::string path_text = platform::lossy_utf8(path);
  auto reader = open_region_file(path, "GTF", single_file, out.groups);
  if (!reader) return platform::fail(std::move(reader.error()));

  TranscriptMap transcripts;
  std::vector<std::string_view> fields;
  auto read =
      for_each_line(*reader, path_text, [&](std::string_view line, std::size_t number) -> Result<> {
        if (const auto label = comment_label(line)) {
          // "#!" lines carry file metadata (genome build and the like), not groups.
          if (label->empty() || label->starts_with('!')) return {};
          flush_transcripts(transcripts, out.regions);
          out.groups.emplace_back(*label);
          return {};
        }
        platform::split_tabs(line, fields);
        return add_gtf_line(fields, path_text, number, out.groups.size() - 1, transcripts);
      });
  if (!read) return read;
  flush_transcripts(transcripts, out.regions);
  return {};
}

}  // namespace orsimo

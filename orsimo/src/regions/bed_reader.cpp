/*
 * Reads region files into one RegionList; read_regions hands each path to the GTF or BED reader,
 * and both append to the same list. read_bed_file opens the file through open_region_file, passing
 * it the group list. It then takes the file line by line: comment labels start new groups, and
 * track and browser lines are skipped. Every other line is split on tabs and parsed into a Region
 * tagged with the index of the latest group. Block lists become a region's blocks only in metagene
 * mode with twelve or more columns; otherwise a region is its single start–end interval.
 */
#include "orsimo/src/regions/bed_reader.hpp"

#include <fmt/format.h>

#include "orsimo/src/path_names.hpp"
#include "orsimo/src/regions/coordinates.hpp"
#include "orsimo/src/regions/gtf_reader.hpp"
#include "orsimo/src/regions/region_file.hpp"
#include "platform/text/ascii_case.hpp"
#include "platform/text/fields.hpp"
#include "platform/text/utf8.hpp"

namespace orsimo {
namespace {

using platform::Error;
using platform::Result;

// The cause becomes the inner error, with a message such as "bad start" as its context.
Error parse_error(std::string_view cause, const char* message) {
  return Error(std::string(cause)).context(message);
}

// A whole comma-separated list: trailing commas dropped, every piece an integer, white space around
// it trimmed.
Result<std::vector<std::int64_t>> parse_int_list(std::string_view field, const char* message) {
  while (field.ends_with(',')) field.remove_suffix(1);
  std::vector<std::int64_t> values;
  while (true) {
    const std::size_t comma = field.find(',');
    // For the last piece, comma is npos, and substr takes the rest of the field.
    const auto value = platform::parse_i64(platform::trim_white_space(field.substr(0, comma)));
    // The first piece that fails to parse rejects the whole list.
    if (!value) return platform::fail(parse_error(value.error(), message));
    values.push_back(*value);
    if (comma == std::string_view::npos) return values;
    field.remove_prefix(comma + 1);
  }
}

// The blocks (chromStart + blockStarts[i], that + blockSizes[i]) in list order. Both sums must fit
// in 64 bits: a sum beyond the range would wrap round into a block somewhere else.
Result<std::vector<Interval>> block_intervals(std::span<const std::int64_t> sizes,
                                              std::span<const std::int64_t> starts,
                                              std::int64_t chrom_start) {
  std::vector<Interval> blocks;
  // This relies on the caller having checked that sizes has the same length as starts, since sizes
  // is indexed by the same i.
  blocks.reserve(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    Interval block;
    // A chromStart of 1000, a block start of 50 and a size of 20 give the block [1050, 1070).
    if (__builtin_add_overflow(chrom_start, starts[i], &block.start) ||
        __builtin_add_overflow(block.start, sizes[i], &block.end)) {
      return platform::fail("BED block out of range ({} + {} + {})", chrom_start, starts[i],
                            sizes[i]);
    }
    blocks.push_back(block);
  }
  return blocks;
}

Result<std::vector<Interval>> bed12_blocks(std::span<const std::string_view> fields,
                                           std::int64_t chrom_start) {
  auto sizes = parse_int_list(fields[10], "bad blockSizes");
  if (!sizes) return platform::fail(std::move(sizes.error()));
  auto starts = parse_int_list(fields[11], "bad blockStarts");
  if (!starts) return platform::fail(std::move(starts.error()));
  // The check must come before block_intervals, which reads sizes at every index of starts.
  if (sizes->size() != starts->size())
    return platform::fail("blockSizes/blockStarts length mismatch");
  return block_intervals(*sizes, *starts, chrom_start);
}

Result<Region> parse_bed_line(std::span<const std::string_view> fields, bool metagene,
                              std::size_t group) {
  if (fields.size() < 3) return platform::fail("BED line has fewer than 3 columns");
  const auto start = platform::parse_i64(fields[1]);
  if (!start) return platform::fail(parse_error(start.error(), "bad start"));
  const auto end = platform::parse_i64(fields[2]);
  if (!end) return platform::fail(parse_error(end.error(), "bad end"));
  // Both empty intervals and reversed intervals are refused.
  if (*start >= *end) return platform::fail("BED end <= start ({} >= {})", *start, *end);

  Region region;
  region.chrom = fields[0];
  // Without a name column, the name is built from the coordinates, for example "chr1:100-200".
  region.name = fields.size() >= 4 ? std::string(fields[3])
                                   : fmt::format("{}:{}-{}", fields[0], *start, *end);
  region.score = fields.size() >= 5 ? std::string(fields[4]) : std::string("0");
  region.strand = fields.size() >= 6 ? strand_of(fields[5]) : '.';
  region.group = group;
  // In metagene mode, a line with fewer than twelve columns still becomes one whole interval.
  if (metagene && fields.size() >= 12) {
    auto blocks = bed12_blocks(fields, *start);
    if (!blocks) return platform::fail(std::move(blocks.error()));
    region.blocks = std::move(*blocks);
  } else {
    region.blocks = {Interval{*start, *end}};
  }
  return region;
}

}  // namespace

bool is_gtf_path(std::string_view path) {
  const auto extension = path_extension(path);
  // The extension must be valid UTF-8 before the ASCII comparison. "a.GTF" counts as GTF, but
  // "a.gtf.gz" does not, since its extension is "gz".
  if (!extension || !platform::is_valid_utf8(*extension)) return false;
  return platform::equals_ascii_lowercase(*extension, "gtf") ||
         platform::equals_ascii_lowercase(*extension, "gff") ||
         platform::equals_ascii_lowercase(*extension, "gff3");
}

Result<RegionList> read_regions(const std::vector<std::string>& paths, RegionFileKind kind,
                                bool metagene) {
  RegionList out;
  // Each reader is told whether this is the only region file.
  const bool single_file = paths.size() == 1;
  for (const std::string& path : paths) {
    auto read = kind == RegionFileKind::Gtf ? read_gtf_file(path, single_file, out)
                                            : read_bed_file(path, single_file, metagene, out);
    // The first file that fails stops the reading, and the partly filled list is dropped with it.
    if (!read) return platform::fail(std::move(read.error()));
  }
  return out;
}

Result<> read_bed_file(const std::string& path, bool single_file, bool metagene, RegionList& out) {
  const std::string path_text = platform::lossy_utf8(path);
  auto reader = open_region_file(path, "BED", single_file, out.groups);
  if (!reader) return platform::fail(std::move(reader.error()));

  std::vector<std::string_view> fields;
  return for_each_line(
      *reader, path_text, [&](std::string_view line, std::size_t number) -> Result<> {
        // A label with text starts a new group, which later regions join; an empty label leaves
        // the groups unchanged.
        if (const auto label = comment_label(line)) {
          if (!label->empty()) out.groups.emplace_back(*label);
          return {};
        }
        // Track and browser lines are skipped before splitting, so they never reach the column
        // checks.
        if (line.starts_with("track ") || line.starts_with("browser ")) return {};
        platform::split_tabs(line, fields);
        // The region joins the group that is last in the list at this line.
        auto region = parse_bed_line(fields, metagene, out.groups.size() - 1);
        if (!region) {
          // The context gives the path, the line number and the line itself, above the parse
          // cause.
          return platform::fail(
              std::move(region.error())
                  .context(fmt::format("parsing {} line {}: {}", path_text, number, line)));
        }
        out.regions.push_back(std::move(*region));
        return {};
      });
}

}  // namespace orsimo

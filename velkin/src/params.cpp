/*
 * Turns the parsed command line into the run's settings. The format, region and normalisation
 * texts are parsed here, but their failures are kept inside the settings rather than returned.
 * make_params itself fails only on a bin size of 0. The helpers are pure text conversions, apart
 * from asking the platform how many processors are usable.
 */
#include "velkin/src/params.hpp"

#include <string_view>
#include <vector>

#include "platform/cli/choice.hpp"
#include "platform/pool/thread_pool.hpp"
#include "platform/text/parse_number.hpp"

namespace velkin {
namespace {

using platform::cli::Choice;
using platform::cli::LetterCase;

// --outFileFormat in any letter case.
platform::Result<TrackFormat> parse_track_format(std::string_view text) {
  // ascii_lower lowers the text before matching, so "BigWig" and "BIGWIG" both give bigwig.
  static constexpr Choice<TrackFormat> kFormats[] = {{"bedgraph", TrackFormat::bedgraph},
                                                     {"bigwig", TrackFormat::bigwig}};
  auto format = platform::cli::choose(kFormats, text, LetterCase::ascii_lower);
  if (!format) return platform::fail("Unsupported --outFileFormat: {}", format.error());
  return *format;
}

// --normalizeUsing as typed; an empty value means none.
platform::Result<NormalisationMethod> parse_normalisation(std::string_view text) {
  // Exact case: "rpkm" fails while "RPKM" matches; an empty text and "None" both give None.
  static constexpr Choice<NormalisationMethod> kMethods[] = {
      {"", NormalisationMethod::None},     {"None", NormalisationMethod::None},
      {"RPKM", NormalisationMethod::RPKM}, {"CPM", NormalisationMethod::CPM},
      {"BPM", NormalisationMethod::BPM},   {"RPGC", NormalisationMethod::RPGC}};
  auto method = platform::cli::choose(kMethods, text, LetterCase::exact);
  if (!method) return platform::fail("Unknown --normalizeUsing: {}", method.error());
  return *method;
}

// Splits at every colon, keeping empty pieces: "chr1:10:20" gives three pieces, "chr1::" gives
// "chr1", "" and "", and an empty text gives one empty piece.
std::vector<std::string_view> split_colons(std::string_view text) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t colon = text.find(':');
    // With no colon, substr(0, npos) takes the whole rest, which becomes the last piece.
    pieces.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos) return pieces;
    text.remove_prefix(colon + 1);
  }
}

platform::Result<std::uint32_t> parse_position(std::string_view text) {
  const auto parsed = platform::parse_u32(text);
  // The parse error text becomes this failure's message unchanged.
  if (!parsed) return platform::fail(std::string(parsed.error()));
  return *parsed;
}

// --region: "chrom" or "chrom:start:end"; no value means the whole genome.
platform::Result<std::optional<RegionFilter>> parse_region(
    const std::optional<std::string>& region) {
  if (!region) return std::optional<RegionFilter>();
  const std::vector<std::string_view> pieces = split_colons(*region);
  // One piece means no colon at all, so the whole text is the chromosome name and the region has
  // no bounds.
  if (pieces.size() == 1) {
    return RegionFilter{.chrom = *region, .start = std::nullopt, .end = std::nullopt};
  }
  // Two pieces ("chr1:10") or four and more fail; only name, start and end are accepted.
  if (pieces.size() != 3) return platform::fail("Bad --region: {}", *region);
  auto start = parse_position(pieces[1]);
  if (!start) return platform::fail(std::move(start.error()));
  auto end = parse_position(pieces[2]);
  if (!end) return platform::fail(std::move(end.error()));
  return RegionFilter{.chrom = std::string(pieces[0]), .start = *start, .end = *end};
}

// --numberOfProcessors, or every usable processor for 0; never more than the usable processors.
std::size_t pool_threads(std::uint64_t requested) {
  // 0 asks for every usable processor.
  if (requested == 0) return platform::usable_processors();
  return platform::capped_threads(static_cast<std::size_t>(requested));
}

}  // namespace

platform::Result<Params> make_params(const Cli& cli) {
  // Checked first, as the only failure that stops make_params itself.
  if (cli.bin_size == 0) return platform::fail("--binSize must be at least 1");
  // track_format and region keep their Result, so an unknown format or bad region surfaces only at
  // the step that uses it. bin_size goes to both normalisation and counting, and extend_reads
  // serves as both the normalisation's fragment_length and counting's extend_reads.
  return Params{
      .bam = cli.bam,
      .out_file_name = cli.out_file_name,
      .black_list_file_name = cli.black_list_file_name,
      .track_format = parse_track_format(cli.out_file_format),
      .region = parse_region(cli.region),
      .normalisation =
          {
              .method = parse_normalisation(cli.normalize_using),
              .method_text = cli.normalize_using,
              .scale_factor = cli.scale_factor,
              .effective_genome_size = cli.effective_genome_size,
              .fragment_length = cli.extend_reads,
              .bin_size = cli.bin_size,
              .ignored = cli.ignore_for_normalization,
          },
      .counting =
          {
              .bin_size = cli.bin_size,
              .filters =
                  {
                      .min_mapping_quality = cli.min_mapping_quality,
                      .sam_flag_include = cli.sam_flag_include,
                      .sam_flag_exclude = cli.sam_flag_exclude,
                      .min_fragment_length = cli.min_fragment_length,
                      .max_fragment_length = cli.max_fragment_length,
                      .ignore_duplicates = cli.ignore_duplicates,
                  },
              .fragment = {.extend_reads = cli.extend_reads, .center_reads = cli.center_reads},
          },
      .text_mode = {.fixed_step = cli.fixed_step,
                    .skip_non_covered_regions = cli.skip_non_covered_regions},
      .threads = pool_threads(cli.number_of_processors),
      .verbose = cli.verbose,
  };
}

}  // namespace velkin

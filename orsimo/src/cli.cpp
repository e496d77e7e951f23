/*
 * Builds orsimo's command-line parser from option tables and turns a successful parse into a Cli.
 * Each subcommand declares the common table and then its own. Filling a record reads the same
 * tables back, so each table drives both declaration and filling. try_parse_cli hands back the
 * parser's report instead of exiting, and parse_cli wraps it with the exit-on-report helper.
 */
#include "orsimo/src/cli.hpp"

#include "platform/cli/command.hpp"
#include "platform/cli/option_table.hpp"

namespace orsimo {
namespace {

namespace cli = platform::cli;
using enum cli::Traits;

// Both subcommands take these first, in this order.
constexpr cli::Option<CommonArgs> kCommonOptions[] = {
    {"score_file_name", &CommonArgs::score_file_name, "scoreFileName", 'S',
     "Score (bigWig) file(s)", path | required},
    {"regions_file_name", &CommonArgs::regions_file_name, "regionsFileName", 'R',
     "Region (BED/GTF) file(s)", path | required},
    {"out_file_name", &CommonArgs::out_file_name, "outFileName", 'o',
     "Output gzipped matrix file (consumed by Tarrowin/Melquist)", path | required},
    {"out_file_name_matrix", &CommonArgs::out_file_name_matrix, "outFileNameMatrix", '\0',
     "Optional plain-text matrix output", path},
    {"out_file_sorted_regions", &CommonArgs::out_file_sorted_regions, "outFileSortedRegions", '\0',
     "Optional sorted regions BED output", path},
    {"before_region_start_length", &CommonArgs::before_region_start_length,
     "beforeRegionStartLength", 'b', "Distance upstream of the reference point (bp)"},
    {"after_region_start_length", &CommonArgs::after_region_start_length, "afterRegionStartLength",
     'a', "Distance downstream of the reference point or end (bp)"},
    {"bin_size", &CommonArgs::bin_size, "binSize", '\0', "Bin size in bp"},
    {"average_type_bins", &CommonArgs::average_type_bins, "averageTypeBins", '\0',
     "Aggregation type per bin: mean, median, min, max, sum, std"},
    {"skip_zeros", &CommonArgs::skip_zeros, "skipZeros", '\0',
     "Skip rows whose all values are zero"},
    {"missing_data_as_zero", &CommonArgs::missing_data_as_zero, "missingDataAsZero", '\0',
     "Treat missing values as zero"},
    {"min_threshold", &CommonArgs::min_threshold, "minThreshold", '\0',
     "Discard rows whose any value is below this threshold"},
    {"max_threshold", &CommonArgs::max_threshold, "maxThreshold", '\0',
     "Discard rows whose any value is above this threshold"},
    {"scale", &CommonArgs::scale, "scale", '\0', "Multiply matrix values by this scalar"},
    {"nan_after_end", &CommonArgs::nan_after_end, "nanAfterEnd", '\0',
     "Use NaN past the end of regions instead of bigwig values"},
    {"metagene", &CommonArgs::metagene, "metagene", '\0',
     "Treat the BED file as containing transcripts with multi-exon metagene mode"},
    {"black_list_file_name", &CommonArgs::black_list_file_name, "blackListFileName", '\0',
     "Optional BED file of blacklisted intervals. Regions overlapping any blacklisted interval are "
     "dropped before the matrix is computed",
     path},
    {"samples_label", &CommonArgs::samples_label, "samplesLabel", '\0',
     "Per-sample labels (default: filenames stem)"},
    {"smart_labels", &CommonArgs::smart_labels, "smartLabels", '\0',
     "quarnel compatibility: use clean filename stems as sample labels. Currently a no-op because "
     "filename stems are used by default"},
    {"number_of_processors", &CommonArgs::number_of_processors, "numberOfProcessors", 'p',
     "Number of processors to use"},
    {"sort_regions", &CommonArgs::sort_regions, "sortRegions", '\0',
     "Sort regions: no, ascend, descend, keep"},
    {"sort_using", &CommonArgs::sort_using, "sortUsing", '\0',
     "Sort using statistic: mean, median, max, min, sum, region_length"},
    {"verbose", &CommonArgs::verbose, "verbose", '\0', "Verbose logging"},
    {"quiet", &CommonArgs::quiet, "quiet", 'q', "Quiet mode"},
};

// The only option reference-point adds to the common ones. Its default is ReferencePoint's field
// initializer, and the value is kept as text.
constexpr cli::Option<ReferencePoint> kReferencePointOptions[] = {
    {"reference_point", &ReferencePoint::reference_point, "referencePoint", '\0',
     "Reference point: TSS, TES, or center"},
};

// The scale-regions options. Each entry ties a ScaleRegions field to its long name, short letter
// and help text.
constexpr cli::Option<ScaleRegions> kScaleRegionsOptions[] = {
    {"region_body_length", &ScaleRegions::region_body_length, "regionBodyLength", 'm',
     "Length in bases to which the body is scaled"},
    {"unscaled_5_prime", &ScaleRegions::unscaled_5_prime, "unscaled5prime", '\0',
     "Length to leave un-scaled at the 5' end"},
    {"unscaled_3_prime", &ScaleRegions::unscaled_3_prime, "unscaled3prime", '\0',
     "Length to leave un-scaled at the 3' end"},
};

// A subcommand: the common options, then its own.
template <class Record, std::size_t N>
cli::Command subcommand(std::string name, std::string about, const cli::Option<Record> (&own)[N]) {
  cli::Command command(std::move(name));
  command.about(std::move(about));
  // Common options are declared first, in the order kCommonOptions asks for.
  cli::declare(command, kCommonOptions);
  cli::declare(command, own);
  return command;
}

// The record of a subcommand's parse.
template <class Record, std::size_t N>
Record fill_subcommand(const cli::Option<Record> (&own)[N], const cli::Matches& matches) {
  // Starts default-constructed, so each field holds its option's default before the matches are
  // applied.
  Record record;
  // The common table fills the nested `common` member, and the subcommand's table fills the record
  // itself.
  cli::fill(record.common, kCommonOptions, matches);
  cli::fill(record, own, matches);
  return record;
}

}  // namespace

std::expected<Cli, cli::Report> try_parse_cli(std::span<const std::string> args) {
  cli::Command command("orsimo");
  command.version(PROJECT_VERSION);
  command.about("Score matrix of bigWig tracks over BED/GTF regions, binned around each region");
  // A subcommand is required, so a successful parse always names one of the two subcommands.
  command.subcommand_required(true);
  // Run with no arguments, the parser reports help instead of a missing-subcommand error.
  command.arg_required_else_help(true);
  command.subcommand(
      subcommand("reference-point",
                 "Compute the score matrix relative to a reference point (TSS, TES, or center)",
                 kReferencePointOptions));
  command.subcommand(subcommand("scale-regions",
                                "Scale all regions to the same length and compute the score matrix",
                                kScaleRegionsOptions));
  cli::ParseResult matches = command.parse(args);
  // A help, version or error report goes back to the caller unchanged.
  if (!matches) return std::unexpected(std::move(matches.error()));
  // The parser returns no result without one of the subcommands.
  const cli::Matches& chosen = *matches->subcommand();
  // Only two subcommands are registered, so any other name here is scale-regions.
  if (matches->subcommand_name() == "reference-point") {
    return fill_subcommand(kReferencePointOptions, chosen);
  }
  return fill_subcommand(kScaleRegionsOptions, chosen);
}

Cli parse_cli(int argc, char** argv) {
  // Hands the process arguments to try_parse_cli and ends the process on a report.
  return cli::parse_or_exit(try_parse_cli, argc, argv);
}

}  // namespace orsimo

#include "run.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "bam_input.hpp"
#include "blacklist.hpp"
#include "chunk_plan.hpp"
#include "cli.hpp"
#include "count_chunk.hpp"
#include "normalisation.hpp"
#include "ordered_map.hpp"
#include "platform/fs/same_file.hpp"
#include "platform/pool/thread_pool.hpp"
#include "platform/text/ascii_case.hpp"
#include "platform/text/utf8.hpp"
#include "track_output.hpp"

namespace velkin {
namespace {

void progress(std::string_view line) {
  // Progress is informative: a closed standard error must not fail the run.
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
}

// --numberOfProcessors, or every usable processor for 0, at most ThreadPool::kMaxThreads. Threads
// beyond the number of chunks would never get work: the pool is not made larger than that.
std::size_t thread_count(std::uint64_t requested, std::size_t chunks) {
  const std::uint64_t n = requested == 0 ? platform::usable_processors() : requested;
  const std::uint64_t limit = std::max<std::uint64_t>(chunks, 1);
  constexpr std::uint64_t max_threads = platform::ThreadPool::kMaxThreads;
  return static_cast<std::size_t>(std::min({n, max_threads, limit}));
}

// The output must not overwrite the BAM, either of the index files found beside it, or the
// blacklist.
platform::Result<> check_output_path(const Cli& cli) {
  std::vector<std::string> inputs = {cli.bam, cli.bam + ".bai", cli.bam + ".csi"};
  if (cli.black_list_file_name) inputs.push_back(*cli.black_list_file_name);
  return platform::check_outputs_apart(inputs, std::span(&cli.out_file_name, 1));
}

platform::Result<std::vector<ChunkResult>> count_all(const std::vector<Chunk>& chunks,
                                                     const CountShared& shared,
                                                     std::size_t threads) {
  auto pool = platform::ThreadPool::create(threads);
  if (!pool) return std::unexpected(std::move(pool.error()));
  return ordered_map<ChunkResult>(*pool, chunks.size(), [&](std::size_t i) {
    const CountShared task_shared = shared;  // the task's own references
    return count_chunk(chunks[i], task_shared);
  });
}

platform::Result<> write_track(const Cli& cli, const ChromList& chroms,
                               const std::vector<ChunkResult>& results) {
  const std::string format = platform::ascii_lower(cli.out_file_format);
  if (format == "bedgraph") return write_bedgraph(cli.out_file_name, results);
  if (format == "bigwig") return write_bigwig(cli.out_file_name, ChromList(chroms), results);
  return platform::fail("Unsupported --outFileFormat: {}", format);
}

}  // namespace

platform::Result<> run_coverage(int argc, char** argv) {
  const Cli cli = parse_cli(argc, argv);
  if (cli.verbose) progress(fmt::format("[velkin] {}\n", fmt_cli_debug(cli)));
  // Refused before any work: every bin computation divides by the bin size.
  if (cli.bin_size == 0) return platform::fail(std::string(kBinSizeZero));
  if (auto apart = check_output_path(cli); !apart) return apart;

  silence_htslib_log();
  auto bam = platform::with_context(IndexedBam::open(cli.bam, IndexedBam::IndexUse::HeaderOnly),
                                    fmt::format("opening BAM {}", platform::lossy_utf8(cli.bam)));
  if (!bam) return std::unexpected(std::move(bam.error()));
  if (auto header = bam->read_header(); !header) return header;
  auto header_chroms = chrom_list(bam->header());
  if (!header_chroms) return std::unexpected(std::move(header_chroms.error()));
  const ChromList chroms = std::move(*header_chroms);

  auto mapped = read_mapped_counts(cli.bam, chroms);
  if (!mapped) return std::unexpected(std::move(mapped.error()));
  const auto scale = compute_scale_factor(cli, chroms, *mapped);
  if (!scale) return std::unexpected(std::move(scale.error()));

  auto blacklist = cli.black_list_file_name ? read_blacklist(*cli.black_list_file_name)
                                            : platform::Result<Blacklist>(Blacklist{});
  if (!blacklist) return std::unexpected(std::move(blacklist.error()));

  const auto region = parse_region(cli.region);
  if (!region) return std::unexpected(std::move(region.error()));
  const std::vector<Chunk> chunks = plan_chunks(chroms, *region, cli.bin_size);
  if (cli.verbose) {
    progress(fmt::format("[velkin] {} chunks across {} chroms\n", chunks.size(), chroms.size()));
  }

  const CountShared shared{
      .bam_path = std::make_shared<const std::string>(cli.bam),
      .cli = std::make_shared<const Cli>(cli),
      .blacklist = std::make_shared<const Blacklist>(std::move(*blacklist)),
      .scale_factor = *scale,
  };
  auto results = count_all(chunks, shared, thread_count(cli.number_of_processors, chunks.size()));
  if (!results) return std::unexpected(std::move(results.error()));
  std::stable_sort(results->begin(), results->end(),
                   [](const ChunkResult& a, const ChunkResult& b) {
                     return a.tid != b.tid ? a.tid < b.tid : a.start < b.start;
                   });

  if (auto written = write_track(cli, chroms, *results); !written) return written;
  if (cli.verbose) {
    progress(fmt::format("[velkin] wrote {}\n", platform::lossy_utf8(cli.out_file_name)));
  }
  return {};
}

}  // namespace velkin

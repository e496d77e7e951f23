#include "velkin/src/run.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fs/same_file.hpp"
#include "platform/fs/write_target.hpp"
#include "platform/pool/ordered_pipeline.hpp"
#include "platform/pool/thread_pool.hpp"
#include "platform/process/progress.hpp"
#include "platform/text/utf8.hpp"
#include "velkin/src/cli.hpp"
#include "velkin/src/count/chunk_plan.hpp"
#include "velkin/src/count/count_chunk.hpp"
#include "velkin/src/input/bai_index.hpp"
#include "velkin/src/input/blacklist.hpp"
#include "velkin/src/input/chrom_list.hpp"
#include "velkin/src/input/index_check.hpp"
#include "velkin/src/normalisation.hpp"
#include "velkin/src/output/bigwig_output.hpp"
#include "velkin/src/output/chunk_text.hpp"
#include "velkin/src/output/track_output.hpp"
#include "velkin/src/params.hpp"

namespace velkin {
namespace {

// The output must not overwrite the BAM, either of the index files found beside it, or the
// blacklist; a bigWig output must be able to seek, as the writer fills in the header last.
platform::Result<> check_output_path(const Params& params) {
  std::vector<std::string> inputs = {params.bam, params.bam + ".bai", params.bam + ".csi"};
  if (params.black_list_file_name) inputs.push_back(*params.black_list_file_name);
  if (auto apart = platform::check_outputs_apart(inputs, std::span(&params.out_file_name, 1));
      !apart) {
    return apart;
  }
  // An unknown format is reported where the output is made, in its turn.
  const auto& format = params.track_format;
  if (format && *format == TrackFormat::bigwig &&
      !platform::output_can_seek(params.out_file_name)) {
    return platform::fail(
        "bigWig output {} cannot seek (a pipe, socket or terminal): write the bigWig file to a "
        "regular file, or use --outFileFormat bedgraph",
        platform::lossy_utf8(params.out_file_name));
  }
  return {};
}

// Work items per pool thread at least, when there are that many chunks: items of equal cost
// rarely are, and many items keep every thread busy to the end.
constexpr std::size_t kItemsPerThread = 16;

// What the chunks' texts are made of: the scale factor and the text mode of the run.
struct TextShared {
  double scale_factor = 1.0;
  std::uint32_t bin_size = 50;
  TextMode mode;
};

// One pool thread's reader and counts, and the number texts of the run's values, which serve all
// the thread's chunks.
struct alignas(64) ThreadWorkspace {
  CountWorkspace counting;
  std::optional<ValueTexts> value_texts;
};

// The texts of one work item's chunks, in plan order. No chunk is started once `output` (when
// there is one) has failed on a thread of its own: that failure is the result.
platform::Result<std::vector<std::string>> count_item(std::span<const Chunk> item,
                                                      const CountShared& shared,
                                                      const TextShared& text,
                                                      ThreadWorkspace& workspace,
                                                      const TrackOutput* output) {
  if (!workspace.value_texts) workspace.value_texts.emplace(text.scale_factor);
  std::vector<std::string> texts;
  texts.reserve(item.size());
  for (const Chunk& chunk : item) {
    if (output) {
      if (auto failed = output->writer_failure(); !failed) {
        return platform::fail(std::move(failed.error()));
      }
    }
    auto counts = count_chunk(chunk, shared, workspace.counting);
    if (!counts) return platform::fail(std::move(counts.error()));
    texts.push_back(chunk_text(chunk, *counts, text.bin_size, *workspace.value_texts, text.mode));
  }
  return texts;
}

// Counts the chunks on the pool and hands their texts to the output in plan order, each as soon
// as every chunk before it is in. The first failure (in time) of counting or of writing the
// output ends the run: no chunk starts once the output has failed, also on the output's own
// thread (the bigWig writer's). A failure to create the output is reported only after counting:
// counting failures come first, as they would if the output were made after counting.
platform::Result<> count_into(const std::vector<Chunk>& chunks, std::size_t threads,
                              const CountShared& shared, const TextShared& text,
                              platform::Result<std::unique_ptr<TrackOutput>> output) {
  std::optional<platform::Error> output_error;
  if (!output) output_error = std::move(output.error());
  auto pool = platform::ThreadPool::create(std::min(threads, chunks.size()));
  if (!pool) return platform::fail(std::move(pool.error()));
  const std::size_t pool_threads = pool->threads();
  const auto items = group_chunks(
      chunks, std::max<std::size_t>(1, chunks.size() / (pool_threads * kItemsPerThread)));
  std::vector<ThreadWorkspace> workspaces(pool_threads);
  auto counted = platform::run_ordered_indexes(
      // Work items alive at once: one per pool thread, counted or finished and waiting for its turn
      // in the output. A chunk of 1-base bins holds tens of megabytes of text: more items would
      // cost that much memory each, for little speed (a thread waits only while the oldest item
      // is not done).
      *pool, items.size(), pool_threads,
      [&](std::size_t i) {
        return count_item(items[i], shared, text, workspaces.at(pool->current_thread_index()),
                          output ? output->get() : nullptr);
      },
      [&](std::vector<std::string> texts) -> platform::Result<> {
        if (output_error) return {};
        for (const std::string& chunk_lines : texts) {
          if (auto added = (*output)->add(chunk_lines); !added) return added;
        }
        return {};
      });
  if (!counted) return counted;
  if (output_error) return platform::fail(std::move(*output_error));
  return (*output)->finish();
}

// The output in the chosen format; an unknown format is its failure.
platform::Result<std::unique_ptr<TrackOutput>> open_output(const Params& params,
                                                           const ChromList& chroms) {
  if (!params.track_format) return platform::fail(params.track_format.error());
  return open_track_output(*params.track_format, params.out_file_name, chroms, params.threads);
}

}  // namespace

platform::Result<> run_coverage(int argc, char** argv) {
  const Cli cli = parse_cli(argc, argv);
  if (cli.verbose) platform::progress(fmt::format("[velkin] {}\n", fmt_cli_debug(cli)));
  const auto made = make_params(cli);
  if (!made) return platform::fail(made.error());
  const Params& params = *made;
  if (auto apart = check_output_path(params); !apart) return apart;

  silence_htslib_log();
  const auto references = read_chrom_list(params.bam);
  if (!references) return platform::fail(std::move(references.error()));
  const ChromList& chroms = *references;

  // One reading of the index serves the normalisation and every thread's queries.
  const auto index = read_bai(params.bam);
  if (!index) return platform::fail(std::move(index.error()));
  const auto scale = scale_factor_of(params.normalisation, chroms, *index, params.bam);
  if (!scale) return platform::fail(std::move(scale.error()));
  if (scale->read_length_estimated) platform::progress(kReadLengthEstimated);
  if (params.verbose) {
    platform::progress(scale_factor_line(*scale, params.normalisation.method_text));
  }

  auto blacklist = params.black_list_file_name ? read_blacklist(*params.black_list_file_name)
                                               : platform::Result<Blacklist>(Blacklist{});
  if (!blacklist) return platform::fail(std::move(blacklist.error()));

  if (!params.region) return platform::fail(params.region.error());
  std::vector<Chunk> chunks = plan_chunks(chroms, *params.region, params.counting.bin_size);
  if (params.track_format && *params.track_format == TrackFormat::bigwig) {
    chunks = in_name_order(std::move(chunks));
  }
  if (params.verbose) {
    platform::progress(
        fmt::format("[velkin] {} chunks across {} chroms\n", chunks.size(), chroms.size()));
  }

  // With nothing to count the index is not queried, and need not belong to the file.
  if (!chunks.empty()) {
    auto matches = check_index_matches(*index, chroms, params.bam);
    if (!matches) return platform::fail(std::move(matches.error()));
    if (*matches) platform::progress(**matches);
  }
  const CountShared shared{.bam_path = params.bam,
                           .index = *index,
                           .blacklist = *blacklist,
                           .settings = params.counting};
  const TextShared text{.scale_factor = scale->factor,
                        .bin_size = params.counting.bin_size,
                        .mode = params.text_mode};
  auto written = count_into(chunks, params.threads, shared, text, open_output(params, chroms));
  if (!written) return written;
  if (params.verbose) {
    platform::progress(
        fmt::format("[velkin] wrote {}\n", platform::lossy_utf8(params.out_file_name)));
  }
  return {};
}

}  // namespace velkin

#include "orsimo/src/run_matrix.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "orsimo/src/outputs/matrix.hpp"
#include "orsimo/src/outputs/matrix_values.hpp"
#include "orsimo/src/outputs/output_file.hpp"
#include "orsimo/src/outputs/sorted_regions.hpp"
#include "orsimo/src/regions/bed_reader.hpp"
#include "orsimo/src/regions/blacklist.hpp"
#include "orsimo/src/reorder/collect_rows.hpp"
#include "orsimo/src/reorder/filter.hpp"
#include "orsimo/src/reorder/row_order.hpp"
#include "orsimo/src/reorder/sort.hpp"
#include "orsimo/src/rows/compute.hpp"
#include "orsimo/src/sampling/score_files.hpp"
#include "platform/fs/same_file.hpp"
#include "platform/memory/malloc_arenas.hpp"
#include "platform/pool/thread_pool.hpp"
#include "platform/process/progress.hpp"
#include "platform/text/utf8.hpp"

namespace orsimo {
namespace {

using platform::Result;

// Allocator arenas of the whole run. The rows allocate only small zone lists, which each thread's
// own cache serves without taking an arena's lock, so two arenas cost no time.
constexpr int kMallocArenas = 2;

// Every progress line of the run goes through here: none under --quiet.
template <class... Args>
void progress(const Params& params, fmt::format_string<Args...> format, Args&&... args) {
  if (params.quiet) return;
  platform::progress(fmt::format(format, std::forward<Args>(args)...));
}

// Refused before any file is read: an output must not overwrite an input or another output.
Result<> check_output_paths(const CommonArgs& common) {
  std::vector<std::string> inputs = common.score_file_name;
  inputs.insert(inputs.end(), common.regions_file_name.begin(), common.regions_file_name.end());
  if (common.black_list_file_name) inputs.push_back(*common.black_list_file_name);
  std::vector<std::string> outputs = {common.out_file_name};
  if (common.out_file_name_matrix) outputs.push_back(*common.out_file_name_matrix);
  if (common.out_file_sorted_regions) outputs.push_back(*common.out_file_sorted_regions);
  return platform::check_outputs_apart(inputs, outputs);
}

// Decided from the names alone, before any file is opened.
Result<RegionFileKind> region_file_kind(const std::vector<std::string>& paths) {
  const auto gtf_count = std::count_if(paths.begin(), paths.end(),
                                       [](const std::string& p) { return is_gtf_path(p); });
  if (gtf_count == 0) return RegionFileKind::Bed;
  if (static_cast<std::size_t>(gtf_count) == paths.size()) return RegionFileKind::Gtf;
  return platform::fail("Mixing GTF and BED inputs is not supported.");
}

Result<RegionList> load_regions(const CommonArgs& common, const Params& params) {
  const auto kind = region_file_kind(common.regions_file_name);
  if (!kind) return platform::fail(kind.error());
  auto list = read_regions(common.regions_file_name, *kind, common.metagene);
  if (!list) return list;
  if (list->regions.empty()) return platform::fail("No regions parsed from input region file(s).");

  if (common.black_list_file_name) {
    auto blacklist = read_blacklist(*common.black_list_file_name);
    if (!blacklist) return platform::fail(std::move(blacklist.error()));
    const std::size_t before = list->regions.size();
    list->regions = filter_blacklisted(std::move(list->regions), *blacklist);
    progress(params, "[orsimo] Blacklist ({} intervals): kept {}/{} regions\n",
             interval_count(*blacklist), list->regions.size(), before);
    if (list->regions.empty()) return platform::fail("All regions filtered by blacklist.");
  }
  return list;
}

// The run's threads, capped to the usable processors, but no more than there are regions: a
// thread beyond one per row would never get work, while each costs a thread and a workspace.
std::size_t pool_threads(std::size_t threads, std::size_t regions) {
  return std::min(platform::capped_threads(threads), std::max<std::size_t>(regions, 1));
}

// Room for one row of samples x columns per sample values per region, in region order, with the
// regions and their group labels. A matrix beyond the address space asks for more values than a
// vector can hold, which fails as out of memory, as does any other matrix too large for the
// machine.
ScoreMatrix allocate_matrix(RegionList list, std::size_t samples, std::size_t columns) {
  const auto product = [](std::size_t a, std::size_t b) {
    std::size_t p = 0;
    return __builtin_mul_overflow(a, b, &p) ? std::numeric_limits<std::size_t>::max() : p;
  };
  ScoreMatrix matrix;
  matrix.cols = product(samples, columns);
  matrix.values.resize(product(list.regions.size(), matrix.cols));
  matrix.regions = std::move(list.regions);
  matrix.groups = std::move(list.groups);
  return matrix;
}

// Computes every row into the matrix on a pool of `pool_threads` threads; the pool and the
// workers' readers are gone when this returns.
Result<std::vector<RowResult>> compute_matrix(const Params& params, ScoreMatrix& matrix,
                                              const std::vector<ScoreFile>& score_files) {
  auto pool = platform::ThreadPool::create(pool_threads(params.threads, matrix.regions.size()));
  if (!pool) return platform::fail(std::move(pool.error()));
  return compute_rows(*pool, matrix.regions, params, score_files, matrix.values);
}

// Collects the rows, filters and sorts them as one order, and applies that order once.
void reorder_matrix(ScoreMatrix& matrix, std::span<const RowResult> rows, const Params& params) {
  CollectedRows collected = collect_rows(rows, matrix.regions);
  progress(params, "[orsimo] Built matrix: {} rows x {} cols ({} dropped due to no data)\n",
           collected.order.size(), matrix.cols, collected.no_data);
  if (params.skip_zeros) {
    filter_zero_rows(matrix, collected.order);
    progress(params, "[orsimo] After --skipZeros: {} row(s)\n", collected.order.size());
  }
  sort_rows(matrix, collected.order, params.sort_order, params.sort_key);
  apply_row_order(matrix, std::move(collected.order));
}

// The run's output files, created before any input is read: a folder that is missing or takes no
// file ends the run at once, before the work and before any output changes.
struct RunOutputs {
  OutputFile matrix;
  std::optional<OutputFile> values;
  std::optional<OutputFile> sorted_regions;
};

// The output at `path`, when the option names one.
Result<std::optional<OutputFile>> create_if_named(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  auto file = OutputFile::create(*path);
  if (!file) return platform::fail(std::move(file.error()));
  return std::optional<OutputFile>(std::move(*file));
}

Result<RunOutputs> create_outputs(const CommonArgs& common) {
  auto matrix = OutputFile::create(common.out_file_name);
  if (!matrix) return platform::fail(std::move(matrix.error()));
  auto values = create_if_named(common.out_file_name_matrix);
  if (!values) return platform::fail(std::move(values.error()));
  auto sorted_regions = create_if_named(common.out_file_sorted_regions);
  if (!sorted_regions) return platform::fail(std::move(sorted_regions.error()));
  return RunOutputs{std::move(*matrix), std::move(*values), std::move(*sorted_regions)};
}

// Writes every output whole, then puts them in place together: a run that fails while writing
// any of them leaves every earlier output as it was (what a pipe or a device received stays
// received). The renames come last, once every byte is written.
Result<> write_outputs(RunOutputs& outputs, const Params& params, const ScoreMatrix& matrix,
                       const std::vector<std::string>& sample_labels) {
  auto written = outputs.matrix.write([&](platform::AtomicOutput& file) {
    return write_matrix(file, matrix, sample_labels, params);
  });
  if (!written) return written;
  if (outputs.values) {
    written = outputs.values->write([&](platform::AtomicOutput& file) {
      return write_matrix_values(file, matrix, sample_labels, params);
    });
    if (!written) return written;
  }
  if (outputs.sorted_regions) {
    written = outputs.sorted_regions->write(
        [&](platform::AtomicOutput& file) { return write_sorted_regions(file, matrix); });
    if (!written) return written;
  }
  if (auto committed = outputs.matrix.commit(); !committed) return committed;
  if (outputs.values) {
    if (auto committed = outputs.values->commit(); !committed) return committed;
  }
  if (outputs.sorted_regions) return outputs.sorted_regions->commit();
  return {};
}

}  // namespace

Result<> run_matrix(CommonArgs common, const Params& params) {
  if (auto apart = check_output_paths(common); !apart) return apart;
  auto outputs = create_outputs(common);
  if (!outputs) return platform::fail(std::move(outputs.error()));
  // The pool threads of the outputs format row texts and compress blocks that another thread
  // writes and frees; with an allocator arena per thread, each arena would keep its own peak of
  // such buffers (about 10 MB a thread on a million rows), on top of the matrix.
  platform::limit_malloc_arenas(kMallocArenas);
  progress(params, "[orsimo] Loading {} BED file(s) and {} bigWig file(s)\n",
           common.regions_file_name.size(), common.score_file_name.size());
  auto list = load_regions(common, params);
  if (!list) return platform::fail(std::move(list.error()));
  progress(params, "[orsimo] Parsed {} region(s) in {} group(s)\n", list->regions.size(),
           list->groups.size());

  auto score_files = open_score_files(common.score_file_name);
  if (!score_files) return platform::fail(std::move(score_files.error()));
  const std::vector<std::string> sample_labels =
      make_sample_labels(common.samples_label, *score_files);

  ScoreMatrix matrix =
      allocate_matrix(std::move(*list), score_files->size(), params.columns_per_sample);
  auto rows = compute_matrix(params, matrix, *score_files);
  if (!rows) return platform::fail(std::move(rows.error()));
  reorder_matrix(matrix, *rows, params);

  if (auto written = write_outputs(*outputs, params, matrix, sample_labels); !written) {
    return written;
  }
  progress(params, "[orsimo] Wrote {} ({} rows)\n", platform::lossy_utf8(common.out_file_name),
           matrix.rows());
  return {};
}

}  // namespace orsimo

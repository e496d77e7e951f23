#include "run_matrix.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "bed_reader.hpp"
#include "blacklist.hpp"
#include "matrix/compute.hpp"
#include "matrix/filter.hpp"
#include "matrix/sort.hpp"
#include "output/matrix.hpp"
#include "output/matrix_values.hpp"
#include "output/sorted_regions.hpp"
#include "platform/fs/same_file.hpp"
#include "platform/pool/thread_pool.hpp"
#include "platform/text/utf8.hpp"
#include "score_files.hpp"

namespace orsimo {
namespace {

using platform::Result;

// One progress line on standard error, one write per line, none under --quiet.
template <class... Args>
void progress(const Params& params, fmt::format_string<Args...> format, Args&&... args) {
  if (params.quiet) return;
  fmt::print(stderr, format, std::forward<Args>(args)...);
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
    auto blacklist = load_blacklist(*common.black_list_file_name);
    if (!blacklist) return platform::fail(std::move(blacklist.error()));
    const std::size_t before = list->regions.size();
    list->regions = filter_blacklisted(std::move(list->regions), *blacklist);
    progress(params, "[orsimo] Blacklist ({} intervals): kept {}/{} regions\n",
             interval_count(*blacklist), list->regions.size(), before);
    if (list->regions.empty()) return platform::fail("All regions filtered by blacklist.");
  }
  return list;
}

// The ceiling of a pool, the same as velkin's.
constexpr std::size_t kMaxThreads = 65'535;

// `threads`, at most kMaxThreads and no more than there are regions: a thread beyond one per row
// would never get work, while each costs a thread and a workspace.
std::size_t pool_threads(std::size_t threads, std::size_t regions) {
  return std::min({threads, kMaxThreads, std::max<std::size_t>(regions, 1)});
}

// Computes every row on a pool of `pool_threads` threads and gathers them; the pool and the
// workers' readers are gone when this returns.
Result<ScoreMatrix> compute_matrix(const CommonArgs& common, const Params& params,
                                   const RegionList& list,
                                   const std::vector<ScoreFile>& score_files, std::int64_t k) {
  const std::vector<std::string> paths = common.score_file_name;
  auto pool = platform::ThreadPool::create(pool_threads(params.threads, list.regions.size()));
  if (!pool) return platform::fail(std::move(pool.error()));
  std::vector<RowResult> rows = compute_rows(*pool, list.regions, params, score_files, paths, k);
  const std::size_t cols = score_files.size() * static_cast<std::size_t>(k);
  return collect_rows(std::move(rows), list.regions, list.groups, cols, params);
}

Result<> write_outputs(const CommonArgs& common, const Params& params, const ScoreMatrix& matrix,
                       const std::vector<std::string>& sample_labels) {
  if (auto written = write_matrix(common.out_file_name, matrix, sample_labels, params); !written) {
    return written;
  }
  if (common.out_file_name_matrix) {
    auto written = write_matrix_values(*common.out_file_name_matrix, matrix, sample_labels, params);
    if (!written) return written;
  }
  if (common.out_file_sorted_regions) {
    auto written = write_sorted_regions(*common.out_file_sorted_regions, matrix);
    if (!written) return written;
  }
  return {};
}

}  // namespace

Result<> run_matrix(CommonArgs common, const Params& params) {
  if (auto apart = check_output_paths(common); !apart) return apart;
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
  const std::int64_t k = columns_per_sample(params);

  auto matrix = compute_matrix(common, params, *list, *score_files, k);
  if (!matrix) return platform::fail(std::move(matrix.error()));
  if (params.skip_zeros) filter_zero_rows(*matrix, params);
  sort_rows(*matrix, params);

  if (auto written = write_outputs(common, params, *matrix, sample_labels); !written) {
    return written;
  }
  progress(params, "[orsimo] Wrote {} ({} rows)\n", platform::lossy_utf8(common.out_file_name),
           matrix->rows());
  return {};
}

}  // namespace orsimo

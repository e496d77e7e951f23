#include "matrix/compute.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orsimo {
namespace {

constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();

// Opens this thread's reader of every score file once. A file that fails here gives missing values
// in this thread's rows rather than ending the run, and is not tried again.
void fill_reader_cache(std::vector<std::optional<platform::bigwig::Reader>>& readers,
                       std::span<const std::string> paths) {
  if (readers.size() == paths.size()) return;
  readers.clear();
  readers.reserve(paths.size());
  for (const std::string& path : paths) {
    auto opened = platform::bigwig::Reader::open(path);
    if (opened) {
      readers.emplace_back(std::move(*opened));
    } else {
      readers.emplace_back(std::nullopt);
    }
  }
}

// Lays one score file's values into its k columns: after the leading NaN columns, cut at k or
// padded with NaN at the genomic right end (the columns arrive filled with NaN).
void place_segment(std::span<const float> segment, std::int64_t leading_nan,
                   std::span<float> columns) {
  const auto skip = static_cast<std::size_t>(std::max<std::int64_t>(leading_nan, 0));
  if (skip >= columns.size()) return;
  const std::size_t count = std::min(segment.size(), columns.size() - skip);
  std::copy_n(segment.begin(), count, columns.begin() + static_cast<std::ptrdiff_t>(skip));
}

bool has_number(std::span<const float> values) {
  return std::any_of(values.begin(), values.end(), [](float v) { return !std::isnan(v); });
}

}  // namespace

RowResult compute_row(const Region& region, std::size_t region_index, const Params& params,
                      std::span<const ScoreFile> score_files, std::span<const std::string> paths,
                      std::int64_t k, RowWorkspace& workspace) {
  fill_reader_cache(workspace.readers, paths);
  const auto columns = static_cast<std::size_t>(std::max<std::int64_t>(k, 0));
  const std::size_t samples = score_files.size();
  RowResult result;
  result.region_index = region_index;

  const std::optional<ZoneLayout> layout = build_zone_layout(region, params);
  std::vector<float> row;
  if (!layout) {
    row.assign(samples * columns, params.missing_data_as_zero ? 0.0f : kMissing);
    result.no_data = true;
    result.values = finish_row(std::move(row), params);
    return result;
  }

  row.assign(samples * columns, kMissing);
  bool has_data = false;
  for (std::size_t s = 0; s < samples; ++s) {
    const std::span<float> sample(row.data() + s * columns, columns);
    if (s < workspace.readers.size() && workspace.readers[s]) {
      sample_segment(*workspace.readers[s], score_files[s], region.chrom, layout->zones, params, k,
                     workspace.buffers, workspace.segment);
      place_segment(workspace.segment, layout->leading_nan, sample);
    }
    if (region.strand == '-') std::reverse(sample.begin(), sample.end());
    has_data = has_data || has_number(sample);
  }
  result.no_data = !has_data;
  result.values = finish_row(std::move(row), params);
  return result;
}

std::vector<RowResult> compute_rows(platform::ThreadPool& pool, const std::vector<Region>& regions,
                                    const Params& params, const std::vector<ScoreFile>& score_files,
                                    const std::vector<std::string>& paths, std::int64_t k) {
  std::vector<RowResult> rows(regions.size());
  // One workspace per pool thread, for this run only: its readers close when the rows are done.
  std::vector<RowWorkspace> workspaces(pool.threads());
  pool.for_each_index(regions.size(), [&](std::size_t i) {
    RowWorkspace& workspace = workspaces.at(platform::ThreadPool::current_thread_index());
    rows[i] = compute_row(regions[i], i, params, score_files, paths, k, workspace);
  });
  return rows;
}

}  // namespace orsimo

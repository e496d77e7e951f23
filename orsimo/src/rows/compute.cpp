#include "orsimo/src/rows/compute.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "orsimo/src/rows/finish_row.hpp"
#include "orsimo/src/zones/zones.hpp"
#include "platform/pool/first_error.hpp"

namespace orsimo {
namespace {

constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();

// Opens this thread's reader of every score file once, on its first row. The main thread has
// opened every file already, so a file that fails here (the process is out of file descriptors, or
// the file changed since) ends the run: filling its columns with NaN instead would make the result
// depend on the number of threads. A thread that fails keeps no reader, so that the descriptors
// it holds are free again at once.
platform::Result<> fill_reader_cache(std::vector<platform::bigwig::Reader>& readers,
                                     std::span<const ScoreFile> score_files) {
  if (readers.size() == score_files.size()) return {};
  readers.clear();
  readers.reserve(score_files.size());
  for (const ScoreFile& file : score_files) {
    auto opened = open_score_reader(file.path);
    if (!opened) {
      readers.clear();
      return platform::fail(std::move(opened.error()));
    }
    readers.push_back(std::move(*opened));
  }
  return {};
}

// Lays one score file's values into its columns: after the leading NaN columns, cut at the last
// column or padded with NaN at the genomic right end (the columns arrive filled with NaN).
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

platform::Result<RowResult> compute_row(const Region& region, const Params& params,
                                        std::span<const ScoreFile> score_files,
                                        std::span<float> row, RowWorkspace& workspace) {
  if (auto opened = fill_reader_cache(workspace.readers, score_files); !opened) {
    return platform::fail(std::move(opened.error()));
  }
  const std::size_t columns = params.columns_per_sample;
  RowResult result;

  const std::optional<ZoneLayout> layout = build_zone_layout(region, params);
  if (!layout) {
    std::fill(row.begin(), row.end(), params.missing_data_as_zero ? 0.0f : kMissing);
    result.no_data = true;
    result.removed = !finish_row(row, params);
    return result;
  }

  std::fill(row.begin(), row.end(), kMissing);
  bool has_data = false;
  for (std::size_t s = 0; s < score_files.size(); ++s) {
    const std::span<float> sample = row.subspan(s * columns, columns);
    sample_segment(workspace.readers[s], score_files[s], region.chrom, layout->zones, params,
                   workspace.buffers, workspace.segment);
    place_segment(workspace.segment, layout->leading_nan, sample);
    if (region.strand == '-') std::reverse(sample.begin(), sample.end());
    has_data = has_data || has_number(sample);
  }
  result.no_data = !has_data;
  result.removed = !finish_row(row, params);
  return result;
}

platform::Result<std::vector<RowResult>> compute_rows(platform::ThreadPool& pool,
                                                      const std::vector<Region>& regions,
                                                      const Params& params,
                                                      const std::vector<ScoreFile>& score_files,
                                                      std::span<float> values) {
  const std::size_t width = regions.empty() ? 0 : values.size() / regions.size();
  std::vector<RowResult> rows(regions.size());
  // One workspace per pool thread, for this run only: its readers close when the rows are done.
  std::vector<RowWorkspace> workspaces(pool.threads());
  platform::FirstErrorSlot error;
  pool.for_each_index(regions.size(), [&](std::size_t i) {
    if (error.failed()) return;
    RowWorkspace& workspace = workspaces.at(pool.current_thread_index());
    auto row =
        compute_row(regions[i], params, score_files, values.subspan(i * width, width), workspace);
    if (!row) {
      error.offer(std::move(row.error()));
      return;
    }
    rows[i] = *row;
  });
  if (error.stored()) return platform::fail(std::move(*error.stored()));
  return rows;
}

}  // namespace orsimo

#include "orsimo/src/outputs/matrix_values.hpp"

#include <optional>
#include <span>

#include "orsimo/src/outputs/number_text.hpp"
#include "orsimo/src/outputs/row_chunks.hpp"
#include "orsimo/src/outputs/text_append.hpp"
#include "platform/fs/atomic_output.hpp"

namespace orsimo {

namespace {

// "#" and one label per column; the tab between two samples stays even when a sample has no
// column.
std::string header_line(const std::vector<std::string>& sample_labels, std::int64_t k) {
  std::string line = "#";
  bool first = true;
  for (const std::string& label : sample_labels) {
    for (std::int64_t i = 0; i < k; ++i) {
      if (!first) line.push_back('\t');
      line += label;
      first = false;
    }
    if (k <= 0) {
      if (!first) line.push_back('\t');
      first = false;
    }
  }
  line.push_back('\n');
  return line;
}

void append_row(std::string& text, std::span<const float> row) {
  append_bounded(text, row.size() * (kNumberTextMax + 1) + 1, [&](char* out) {
    RepeatingFormatter format(format_float_fixed4);
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) *out++ = '\t';
      out = format(row[c], out);
    }
    *out++ = '\n';
    return out;
  });
}

}  // namespace

platform::Result<> write_matrix_values(const std::string& path, const ScoreMatrix& matrix,
                                       const std::vector<std::string>& sample_labels,
                                       const Params& params) {
  auto file = platform::AtomicOutput::create(path);
  if (!file) return std::unexpected(std::move(file.error()));
  if (auto written = file->write(header_line(sample_labels, columns_per_sample(params)));
      !written) {
    return written;
  }

  // The rows are formatted on the run's threads; they reach the file in row order.
  std::optional<platform::ThreadPool> pool;
  if (const std::size_t threads = platform::capped_threads(params.threads); threads > 1) {
    auto created = platform::ThreadPool::create(threads);
    if (!created) return std::unexpected(std::move(created.error()));
    pool.emplace(std::move(*created));
  }
  const std::size_t cols = matrix.cols;
  const auto format = [&](std::size_t begin, std::size_t end, std::string& text) {
    for (std::size_t r = begin; r < end; ++r) {
      append_row(text, matrix.row(r));
    }
  };
  const auto sink = [&](std::string_view text) { return file->write(text); };
  if (auto written = write_row_chunks(pool ? &*pool : nullptr, matrix.rows(),
                                      rows_per_chunk(cols * 7 + 1), format, sink);
      !written) {
    return written;
  }
  return file->commit();
}

}  // namespace orsimo

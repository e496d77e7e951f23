/*
 * Writes the matrix as plain tab-separated text: a '#' header with each sample label repeated once
 * per column, then one line per row with values printed by format_float_fixed4. write_row_chunks
 * formats the rows in chunks on params.threads threads, and the sink writes each chunk's text to
 * the file.
 */
#include "orsimo/src/outputs/matrix_values.hpp"

#include <span>

#include "orsimo/src/outputs/number_text.hpp"
#include "orsimo/src/outputs/row_chunks.hpp"
#include "orsimo/src/outputs/text_append.hpp"

namespace orsimo {

namespace {

// "#" and one label per column; the tab between two samples stays even when a sample has no
// column.
std::string header_line(const std::vector<std::string>& sample_labels, std::size_t k) {
  std::string line = "#";
  bool first = true;
  for (const std::string& label : sample_labels) {
    for (std::size_t i = 0; i < k; ++i) {
      if (!first) line.push_back('\t');
      line += label;
      first = false;
    }
    // Labels a, b, c with k = 0 give "#\t\t"; labels a, b with k = 2 give "#a\ta\tb\tb".
    if (k == 0) {
      if (!first) line.push_back('\t');
      first = false;
    }
  }
  line.push_back('\n');
  return line;
}

void append_row(std::string& text, std::span<const float> row) {
  // The bound gives every value room for one number and its separator, plus one byte for the
  // newline.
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

platform::Result<> write_matrix_values(platform::AtomicOutput& file, const ScoreMatrix& matrix,
                                       const std::vector<std::string>& sample_labels,
                                       const Params& params) {
  // A failed header write is returned before any row is formatted.
  if (auto written = file.write(header_line(sample_labels, params.columns_per_sample)); !written) {
    return written;
  }

  // The rows are formatted on the run's threads; they reach the file in row order.
  const std::size_t cols = matrix.cols;
  const auto format = [&](std::size_t begin, std::size_t end, std::string& text) {
    for (std::size_t r = begin; r < end; ++r) {
      append_row(text, matrix.row(r));
    }
  };
  const auto sink = [&](std::string_view text) { return file.write(text); };
  return write_row_chunks(params.threads, matrix.rows(), rows_per_chunk(cols * 7 + 1), format,
                          sink);
}

}  // namespace orsimo

/*
 * Writes the matrix as tab-separated text through a TextBuffer over a newly created OutputFile. A
 * '#' line repeats each sample label once per column, then each row gets one line with every value
 * printed by format_float_fixed4.
 */
#include "output/matrix_values.hpp"

#include "output/number_text.hpp"
#include "output/output_file.hpp"
#include "output/text_buffer.hpp"

namespace orsimo {

platform::Result<> write_matrix_values(const std::string& path, const ScoreMatrix& matrix,
                                       const std::vector<std::string>& sample_labels,
                                       const Params& params) {
  auto file = OutputFile::create(path);
  if (!file) return std::unexpected(std::move(file.error()));
  TextBuffer<OutputFile> out(*file);

  // One label per column; the tab between two samples stays even when a sample has no column.
  const std::int64_t k = columns_per_sample(params);
  out.put('#');
  bool first = true;
  for (const std::string& label : sample_labels) {
    for (std::int64_t i = 0; i < k; ++i) {
      if (!first) out.put('\t');
      out.put(label);
      first = false;
    }
    // With no columns, each sample after the first still adds a tab: labels a, b, c with k = 0
    // give "#\t\t", while labels a, b with k = 2 give "#a\ta\tb\tb".
    if (k <= 0) {
      if (!first) out.put('\t');
      first = false;
    }
  }
  out.put('\n');

  const std::size_t cols = matrix.cols;
  // Once the buffer reports a failure no further rows are formatted, and finish returns the
  // outcome.
  for (std::size_t r = 0; r < matrix.rows() && !out.failed(); ++r) {
    const float* row = matrix.values.data() + r * cols;
    for (std::size_t c = 0; c < cols; ++c) {
      out.format(kNumberTextMax + 1, [&](char* p) {
        if (c > 0) *p++ = '\t';
        return format_float_fixed4(row[c], p);
      });
    }
    out.put('\n');
  }
  return out.finish();
}

}  // namespace orsimo

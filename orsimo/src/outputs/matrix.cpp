/*
 * Writes the matrix as a gzip stream: one '@' line holding a JSON object of the run's settings,
 * then one tab-separated line per row. header_line builds the JSON, repeating each per-sample
 * length once per sample and deriving the sample boundaries from the columns per sample.
 * write_row_chunks formats the rows in chunks on params.threads threads. Each row gives its
 * chromosome, comma-separated block starts and ends, name, mean, strand and values. All text
 * passes through one GzipWriter on the file's descriptor.
 */
#include "orsimo/src/outputs/matrix.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "orsimo/src/outputs/number_text.hpp"
#include "orsimo/src/outputs/row_chunks.hpp"
#include "orsimo/src/outputs/text_append.hpp"
#include "orsimo/src/reorder/groups.hpp"
#include "orsimo/src/row_mean.hpp"
#include "platform/gzip/gzip_writer.hpp"
#include "platform/json/json.hpp"

namespace orsimo {

namespace json = platform::json;

namespace {

json::Array repeated(json::Value value, std::size_t count) {
  return json::Array(count, value);
}

// JSON has no NaN or infinity, so an absent or non-finite threshold or scale is written as null.
json::Value finite_or_null(std::optional<double> value) {
  if (value && std::isfinite(*value)) return json::Value(*value);
  return json::Value(nullptr);
}

json::Array text_array(const std::vector<std::string>& texts) {
  json::Array array;
  array.reserve(texts.size());
  for (const auto& text : texts) array.emplace_back(text);
  return array;
}

std::string header_line(const ScoreMatrix& matrix, const std::vector<std::string>& sample_labels,
                        const Params& params) {
  const std::size_t samples = sample_labels.size();
  const std::uint64_t k = params.columns_per_sample;
  // The lengths as given: a bin size may be any 64-bit number.
  const auto length = [&](std::uint64_t value) { return repeated(json::Value(value), samples); };

  json::Array sample_boundaries;
  // There are samples + 1 boundaries at multiples of k: two samples with k = 100 give [0, 100,
  // 200].
  for (std::size_t s = 0; s <= samples; ++s) sample_boundaries.emplace_back(s * k);
  json::Array group_boundaries;
  for (const std::size_t b : matrix.group_boundaries) {
    group_boundaries.emplace_back(static_cast<std::uint64_t>(b));
  }
  // Without a reference point every sample's entry is null; otherwise each entry holds the same
  // name.
  const json::Value ref_point = params.reference_point
                                    ? json::Value(ref_point_name(*params.reference_point))
                                    : json::Value(nullptr);

  // The keys are put in alphabetical order.
  json::Object header;
  header.put("bin avg type", average_type_name(params.average_type));
  header.put("bin size", length(params.bin_size));
  header.put("body", length(params.body));
  header.put("downstream", length(params.downstream));
  header.put("group_boundaries", std::move(group_boundaries));
  header.put("group_labels", text_array(row_group_labels(matrix)));
  header.put("max threshold", finite_or_null(params.max_threshold));
  header.put("min threshold", finite_or_null(params.min_threshold));
  header.put("missing data as zero", params.missing_data_as_zero);
  header.put("nan after end", params.nan_after_end);
  header.put("proc number", static_cast<std::uint64_t>(params.threads));
  header.put("ref point", repeated(ref_point, samples));
  header.put("sample_boundaries", std::move(sample_boundaries));
  header.put("sample_labels", text_array(sample_labels));
  header.put("scale", finite_or_null(params.scale));
  header.put("skip zeros", params.skip_zeros);
  header.put("sort regions", params.sort_regions_text);
  header.put("sort using", params.sort_using_text);
  header.put("unscaled 3 prime", length(params.unscaled_3_prime));
  header.put("unscaled 5 prime", length(params.unscaled_5_prime));
  header.put("upstream", length(params.upstream));
  header.put("verbose", params.verbose);

  std::string line = "@";
  json::serialize(header, line);
  line.push_back('\n');
  return line;
}

// The mean of the row's values that are not NaN as a 32-bit float; NaN without such a value.
float row_mean(std::span<const float> row) {
  const std::optional<double> mean = mean_of_numbers(row);
  return mean ? static_cast<float>(*mean) : std::nanf("");
}

// Room enough for any row's text: the numbers of the blocks and the values at their longest.
std::size_t row_text_bound(const Region& region, std::size_t cols) {
  // Each block start and end gets 21 bytes, and the mean and every value get room for one number
  // and one separator. The 8 bytes cover the remaining separators, the strand and the newline.
  return region.chrom.size() + region.name.size() + region.blocks.size() * 2 * 21 + 8 +
         (cols + 1) * (kNumberTextMax + 1);
}

void append_row(std::string& text, const Region& region, std::span<const float> row) {
  append_bounded(text, row_text_bound(region, row.size()), [&](char* out) {
    out = put_text(out, region.chrom);
    *out++ = '\t';
    for (std::size_t b = 0; b < region.blocks.size(); ++b) {
      if (b > 0) *out++ = ',';
      // The limit out + 21 matches the room that row_text_bound sets aside for each coordinate.
      out = std::to_chars(out, out + 21, region.blocks[b].start).ptr;
    }
    *out++ = '\t';
    for (std::size_t b = 0; b < region.blocks.size(); ++b) {
      if (b > 0) *out++ = ',';
      out = std::to_chars(out, out + 21, region.blocks[b].end).ptr;
    }
    *out++ = '\t';
    out = put_text(out, region.name);
    *out++ = '\t';
    // The mean comes between the name and the strand, and it is NaN for a row without a number.
    out = format_float_shortest(row_mean(row), out);
    *out++ = '\t';
    *out++ = region.strand;
    RepeatingFormatter format(format_float_shortest);
    for (const float v : row) {
      *out++ = '\t';
      out = format(v, out);
    }
    *out++ = '\n';
    return out;
  });
}

}  // namespace

platform::Result<> write_matrix(platform::AtomicOutput& file, const ScoreMatrix& matrix,
                                const std::vector<std::string>& sample_labels,
                                const Params& params) {
  // Formatting and above all compressing the rows is most of the cost of this file, so both use
  // the run's threads; the bytes written do not depend on their number.
  platform::GzipWriter gzip(file.fd());
  // The header is written first. If the writer reports an error, no row is formatted.
  if (auto written = gzip.write(header_line(matrix, sample_labels, params)); !written) {
    return written;
  }
  const std::size_t cols = matrix.cols;
  // format appends the lines of rows [begin, end) to one chunk's text. It only reads the matrix,
  // so chunks can be built on different threads.
  const auto format = [&](std::size_t begin, std::size_t end, std::string& text) {
    for (std::size_t r = begin; r < end; ++r) {
      append_row(text, matrix.regions[r], matrix.row(r));
    }
  };
  return write_row_chunks(params.threads, matrix.rows(), rows_per_chunk(cols * 9 + 64), format,
                          gzip);
}

}  // namespace orsimo

// Helpers of the output tests: small matrices built in code, a scratch directory, file reading
// and gzip decompression.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "../common/gunzip.hpp"
#include "orsimo/src/outputs/matrix.hpp"
#include "orsimo/src/outputs/matrix_values.hpp"
#include "orsimo/src/outputs/output_file.hpp"
#include "orsimo/src/outputs/sorted_regions.hpp"
#include "orsimo/src/reorder/groups.hpp"
#include "orsimo/src/reorder/row_order.hpp"
#include "orsimo/src/rows/score_matrix.hpp"

namespace orsimo::test {

// Group, strand and score default to 0, '.' and the text "0", as the expected regions files show.
inline Region make_region(std::string chrom, std::vector<Interval> blocks, std::string name,
                          std::size_t group = 0, char strand = '.', std::string score = "0") {
  Region region;
  region.chrom = std::move(chrom);
  region.blocks = std::move(blocks);
  region.name = std::move(name);
  region.score = std::move(score);
  region.group = group;
  region.strand = strand;
  return region;
}

// A matrix of the given rows (regions and values) with its boundaries computed.
inline ScoreMatrix make_matrix(std::vector<Region> regions, std::vector<float> values,
                               std::size_t cols, std::vector<std::string> groups = {"genes"}) {
  ScoreMatrix matrix;
  matrix.regions = std::move(regions);
  matrix.values = std::move(values);
  matrix.cols = cols;
  matrix.groups = std::move(groups);
  // Boundaries come from the regions' group indexes, so they are computed only after the regions
  // and labels are in place.
  compute_group_boundaries(matrix);
  return matrix;
}

// Region i gets the name "r{i}", group groups[i] and one block.
inline ScoreMatrix matrix_of_groups(const std::vector<std::size_t>& groups,
                                    std::vector<float> values, std::size_t cols,
                                    std::vector<std::string> labels) {
  std::vector<Region> regions;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // Row i covers [10i, 10i + 5) on chr1: r0 is 0-5 and r1 is 10-15, as the expected output lines
    // show.
    regions.push_back(make_region(
        "chr1", {{static_cast<std::int64_t>(i * 10), static_cast<std::int64_t>(i * 10 + 5)}},
        "r" + std::to_string(i), groups[i]));
  }
  return make_matrix(std::move(regions), std::move(values), cols, std::move(labels));
}

// Every row of the matrix in its present order.
inline RowOrder all_rows(const ScoreMatrix& matrix) {
  RowOrder order(matrix.rows());
  // Fills the order with 0, 1, ..., rows - 1: no row is dropped or moved.
  std::iota(order.begin(), order.end(), std::size_t{0});
  return order;
}

inline std::vector<std::string> row_names(const ScoreMatrix& matrix) {
  std::vector<std::string> names;
  for (const auto& region : matrix.regions) names.push_back(region.name);
  return names;
}

// A fresh directory removed with everything in it at scope end.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable string
    // rather than a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "orsimo_test_XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    // The error_code overload reports failure instead of throwing, which keeps the destructor from
    // throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // Only joins the name to the directory; nothing is created until a writer opens the path.
  std::string file(const std::string& name) const { return (path / name).string(); }
};

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // Streaming rdbuf copies the whole file; binary mode keeps the bytes unchanged.
  out << in.rdbuf();
  return out.str();
}

// One output file written at `path` as a run writes it: created, written whole by
// write(platform::AtomicOutput&), committed.
template <class Write>
platform::Result<> write_output(const std::string& path, Write&& write) {
  // Steps run in order: create, write the whole content, commit. A failure at any step is returned
  // at once, so commit runs only after a complete write.
  auto file = OutputFile::create(path);
  // The creation error is moved into a failed result so its report reaches the caller unchanged.
  if (!file) return platform::fail(std::move(file.error()));
  if (auto written = file->write(std::forward<Write>(write)); !written) return written;
  return file->commit();
}

inline platform::Result<> write_matrix_at(const std::string& path, const ScoreMatrix& matrix,
                                          const std::vector<std::string>& labels,
                                          const Params& params) {
  // The lambda captures by reference; it runs inside write_output before this function returns,
  // while matrix, labels and params are still alive.
  return write_output(path, [&](platform::AtomicOutput& file) {
    return write_matrix(file, matrix, labels, params);
  });
}

inline platform::Result<> write_matrix_values_at(const std::string& path, const ScoreMatrix& matrix,
                                                 const std::vector<std::string>& labels,
                                                 const Params& params) {
  return write_output(path, [&](platform::AtomicOutput& file) {
    return write_matrix_values(file, matrix, labels, params);
  });
}

inline platform::Result<> write_sorted_regions_at(const std::string& path,
                                                  const ScoreMatrix& matrix) {
  return write_output(
      path, [&](platform::AtomicOutput& file) { return write_sorted_regions(file, matrix); });
}

using test_support::gunzip;

// The length is given explicitly because the bytes contain zeros, which would otherwise end a C
// string early.
inline const std::string kGzipHeader("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);

}  // namespace orsimo::test

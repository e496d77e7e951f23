// The BAI index of a BAM file, read in one pass: the per-reference read counts of its metadata
// pseudo-bins, and where in the BAM file the records of a region begin.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/error/error.hpp"

namespace velkin {

// What one index reference says about itself. Its bins are checked but only the span of their
// chunks is kept: a scan from the linear index finds the same records in a sorted file, for a
// fraction of the memory and loading time of the bins of every reference.
struct BaiReference {
  bool has_metadata = false;
  // Whether one of its chunks ends before it begins, which no writer of indexes makes.
  bool reversed_chunk = false;
  std::uint64_t mapped = 0;
  // Virtual offsets: the smallest start and the largest end of the chunks of its read bins, or
  // first > last when it lists none.
  std::uint64_t first_offset = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t last_offset = 0;
  // Its linear index: entries [linear_begin, linear_begin + linear_count) of BaiIndex::linear.
  std::size_t linear_begin = 0;
  std::size_t linear_count = 0;

  // Whether its chunks cover any stretch of the file, that is, the index lists records of it.
  bool lists_records() const { return first_offset < last_offset; }
};

// Where the records of a query lie in the BAM file: from virtual offset `from` on, up to no
// further than virtual offset `to`.
struct BaiScan {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};

struct BaiIndex {
  std::vector<BaiReference> references;  // in index order, which is header order
  std::vector<std::uint64_t> linear;     // the linear indexes of all references, one after another

  // The stretch of the file that holds the records of reference `tid` that end after position
  // `begin`, in a coordinate-sorted BAM file: from the linear index entry of `begin` (the first
  // record reaching its 16 kb window), never before the reference's first chunk, to the end of
  // its last chunk. Nothing when the index lists no records of the reference. `from` is below
  // `to` unless a linear index entry lies at or past the end of the chunks, which
  // find_index_fault reports.
  std::optional<BaiScan> scan(std::size_t tid, std::int64_t begin) const;
};

// What no index of the BAM file could hold, found on the loaded index and the file's size alone,
// in the order of the kinds below: the first kind that any reference shows, at the first such
// reference.
enum class IndexFault {
  none,
  // A chunk begins or ends past the end of the file: the file was cut short after it was
  // indexed, or the index is another file's.
  past_end,
  reversed_chunk,
  // A linear index entry at or past the end of the reference's last chunk: no record of the
  // reference starts there.
  linear_past_chunks,
  // A linear index entry below an earlier one (entries of 0, which say nothing, aside): every
  // index of a coordinate-sorted file grows along its linear index.
  linear_out_of_order,
};
struct IndexFaultAt {
  IndexFault fault = IndexFault::none;
  std::size_t tid = 0;
  friend bool operator==(const IndexFaultAt&, const IndexFaultAt&) = default;
};
IndexFaultAt find_index_fault(const BaiIndex& index, std::uint64_t file_size);

// Reads a whole BAI index from the open file `fd` in one pass through an 8,192-byte buffer. Errors
// carry no path: the caller adds it. A file cut short fails with "failed to fill whole buffer".
platform::Result<BaiIndex> read_bai(int fd);

// Reads the index "{bam_path}.bai"; errors name that file.
platform::Result<BaiIndex> read_bai(const std::string& bam_path);

}  // namespace velkin

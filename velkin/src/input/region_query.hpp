// The records of one window of one reference, read through the index.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/error/error.hpp"
#include "velkin/src/input/aligned_read.hpp"
#include "velkin/src/input/bai_index.hpp"
#include "velkin/src/input/indexed_bam.hpp"

namespace velkin {

// The records of reference `tid` whose [pos, end) overlaps [begin, end) (0-based, half-open), in
// file order. The file must be sorted by coordinate, as an indexed one is. Unmapped records placed
// on the reference may be missed (the linear index does not cover them): nothing counts them.
//
// Fails, besides on a truncated or unreadable file and on records with a reference or position
// below -1, on what shows that the file is not sorted or that the index does not describe it:
// records read one after another out of coordinate order; a record of another reference where the
// index lists the reference's records; a mapped record of the reference just past the last one it
// lists; no record to be read where the index points.
class RegionQuery {
 public:
  // Nothing when end < begin.
  static std::optional<RegionQuery> make(IndexedBam& bam, int tid, std::int64_t begin,
                                         std::int64_t end);

  // Reads the next record into `read`: true, or false when the query is exhausted.
  platform::Result<bool> next(AlignedRead& read);

 private:
  RegionQuery(IndexedBam& bam, int tid, std::int64_t begin, std::int64_t end, BaiScan scan)
      : bam_(&bam), tid_(tid), begin_(begin), end_(end), scan_(scan) {}

  // Moves to where the query starts; true when the reader's record then holds its first record
  // already (read past the end of the query before).
  platform::Result<bool> start();
  // The error of a read within the reference's chunks that gave `ret`, or a record with a
  // reference or position below -1.
  platform::Error unreadable(int ret) const;
  // Reads and keeps the record after the reference's last chunk (see IndexedBam::held_).
  platform::Result<> look_past_the_end();

  IndexedBam* bam_;
  int tid_;
  std::int64_t begin_;
  std::int64_t end_;
  BaiScan scan_;
  bool started_ = false;
  bool done_ = false;
  // Whether the next record is the first one read after a seek to where the index points.
  bool after_seek_ = false;
};

}  // namespace velkin

// Summary records of one zoom level, built from the items as they stream past.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/bigwig/summary.hpp"

namespace platform::bigwig {

// One record as stored in a zoom block.
struct ZoomRecord {
  std::uint32_t chrom_id = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t valid_count = 0;
  float min = 0.0f;
  float max = 0.0f;
  float sum = 0.0f;
  float sum_squares = 0.0f;
};

// Opens a record at the first base of data not yet summarised; the record takes every item's
// overlap with [start, start + reduction), clipped at the chromosome's end; an item running past
// that window is split and the next record starts exactly at the window's end. A record ends at
// its last covered base, so partly covered windows give better proportional estimates.
// Sums are accumulated in double precision and stored as 32-bit floats.
class ZoomBuilder {
 public:
  explicit ZoomBuilder(std::uint32_t reduction) : reduction_(reduction) {}

  std::uint32_t reduction() const { return reduction_; }

  // Adds an item of chromosome `chrom_id` (items in order, not overlapping) and returns `end`.
  // Calls emit(const ZoomRecord&) for every record it closes; when emit returns false, adding
  // stops right after that record and the position reached is returned: adding the item again
  // from there gives the same records as going on would have.
  template <class Emit>
  std::uint32_t add(std::uint32_t chrom_id, std::uint32_t chrom_length, std::uint32_t start,
                    std::uint32_t end, float value, Emit&& emit) {
    std::uint32_t pos = start;
    while (pos < end) {
      if (open_ && (chrom_id != open_chrom_ || pos >= limit_) && !close(emit)) return pos;
      if (!open_) {
        open_ = true;
        open_chrom_ = chrom_id;
        open_start_ = pos;
        limit_ = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{pos} + reduction_, chrom_length));
        if (limit_ <= pos) limit_ = end;  // items past the stated length still get a record
        summary_ = {};
      }
      const std::uint32_t piece_end = std::min(end, limit_);
      summary_.add(piece_end - pos, value);
      open_end_ = piece_end;
      pos = piece_end;
      if (pos == limit_ && !close(emit)) return pos;
    }
    return end;
  }

  // Closes the open record, if any.
  template <class Emit>
  void finish(Emit&& emit) {
    if (open_) close(emit);
  }

 private:
  template <class Emit>
  bool close(Emit& emit) {
    open_ = false;
    return emit(
        ZoomRecord{open_chrom_, open_start_, open_end_, static_cast<std::uint32_t>(summary_.bases),
                   static_cast<float>(summary_.min), static_cast<float>(summary_.max),
                   static_cast<float>(summary_.sum), static_cast<float>(summary_.sum_squares)});
  }

  std::uint32_t reduction_;
  bool open_ = false;
  std::uint32_t open_chrom_ = 0;
  std::uint32_t open_start_ = 0;
  std::uint32_t open_end_ = 0;
  std::uint32_t limit_ = 0;
  Summary summary_;  // of the open record
};

}  // namespace platform::bigwig

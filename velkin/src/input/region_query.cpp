#include "velkin/src/input/region_query.hpp"

#include <algorithm>
#include <cerrno>

#include <htslib/bgzf.h>

#include "velkin/src/input/bam_file.hpp"

namespace velkin {

std::optional<RegionQuery> RegionQuery::make(IndexedBam& bam, int tid, std::int64_t begin,
                                             std::int64_t end) {
  if (end < begin) return std::nullopt;
  const auto scan = tid < 0 ? std::nullopt : bam.index_->scan(static_cast<std::size_t>(tid), begin);
  RegionQuery query(bam, tid, std::max<std::int64_t>(begin, 0), end, scan.value_or(BaiScan{}));
  // A reference without records has an answer too: none.
  query.done_ = !scan;
  return query;
}

platform::Result<bool> RegionQuery::start() {
  IndexedBam& bam = *bam_;
  if (scan_.from >= scan_.to) {
    return platform::fail(bam.index_mismatch("its linear index points past the records it lists"));
  }
  // The query of the next small reference mostly starts where the last one ended: a seek would
  // drop the block in hand and decompress (or copy from the cache) the same block again.
  if (bam.holding_ && bam.held_at_ == scan_.from) {
    bam.holding_ = false;
    std::swap(bam.record_, bam.held_);
    return true;
  }
  bam.holding_ = false;
  if (static_cast<std::uint64_t>(bgzf_tell(bam.file_->fp.bgzf)) != scan_.from) {
    if (auto moved = bam.seek(scan_.from); !moved) return platform::fail(std::move(moved.error()));
    after_seek_ = true;
  }
  return false;
}

platform::Error RegionQuery::unreadable(int ret) const {
  const BGZF* bgzf = bam_->file_->fp.bgzf;
  // A right index points at the start of a block and of a record: a record that cannot be read
  // there says that the index does not match, unless a block there is damaged. (A block header
  // that is not one also sets the inflation error.)
  const unsigned code = bgzf->errcode;
  const bool damaged_block = (code & (BGZF_ERR_HEADER | BGZF_ERR_MISUSE)) == 0 &&
                             (code & (BGZF_ERR_CRC | BGZF_ERR_ZLIB | BGZF_ERR_IO)) != 0;
  if (after_seek_ && (ret >= -1 || !damaged_block)) {
    return bam_->index_mismatch("no record starts where it points");
  }
  if (ret == -1) return bam_->index_mismatch("it lists records past the end of the file");
  return bad_record(ret, *bam_->record_, bgzf);
}

platform::Result<> RegionQuery::look_past_the_end() {
  IndexedBam& bam = *bam_;
  BGZF* bgzf = bam.file_->fp.bgzf;
  const auto at = static_cast<std::uint64_t>(bgzf_tell(bgzf));
  bam1_t& record = *bam.held_;
  const int ret = bam_read1(bgzf, &record);
  if (ret == -1) return {};  // the end of the file
  const bam1_core_t& core = record.core;
  if (ret < 0 || core.tid < -1 || core.pos < -1)
    return platform::fail(bad_record(ret, record, bgzf));
  if (auto ordered = bam.check_order(record); !ordered) return ordered;
  bam.holding_ = true;
  bam.held_at_ = at;
  // Unmapped reads placed on the reference may follow: not every indexer lists them.
  if (core.tid == tid_ && (core.flag & BAM_FUNMAP) == 0) {
    return platform::fail(
        bam.index_mismatch("mapped records of a reference follow the last one it lists"));
  }
  return {};
}

platform::Result<bool> RegionQuery::next(AlignedRead& read) {
  if (done_) return false;
  BGZF* bgzf = bam_->file_->fp.bgzf;
  errno = 0;
  bool have_record = false;
  if (!started_) {
    started_ = true;
    auto held = start();
    if (!held) return platform::fail(std::move(held.error()));
    have_record = *held;
  }
  while (true) {
    if (!have_record) {
      // Past the reference's last chunk only other references' records follow.
      if (static_cast<std::uint64_t>(bgzf_tell(bgzf)) >= scan_.to) {
        if (auto looked = look_past_the_end(); !looked) {
          return platform::fail(std::move(looked.error()));
        }
        break;
      }
      bam1_t& record = *bam_->record_;
      const int ret = bam_read1(bgzf, &record);
      const bam1_core_t& core = record.core;
      if (ret < 0 || core.tid < -1 || core.pos < -1) [[unlikely]] {
        return platform::fail(unreadable(ret));
      }
      if (!bam_->in_order(core.tid, core.pos)) [[unlikely]] {
        if (auto ordered = bam_->out_of_order(record); !ordered) {
          return platform::fail(std::move(ordered.error()));
        }
      }
      after_seek_ = false;
    }
    have_record = false;
    const bam1_t& record = *bam_->record_;
    // Within the reference's chunks a sorted file holds its records only.
    if (record.core.tid != tid_) [[unlikely]] {
      if (auto sorted = bam_->look_for_disorder(scan_.to); !sorted) {
        return platform::fail(std::move(sorted.error()));
      }
      return platform::fail(bam_->index_mismatch(
          "a record of another reference lies among the records it lists for one"));
    }
    // The file is sorted: a record starting at or past the end of the window ends the query.
    if (record.core.pos >= end_) break;
    read = aligned_read(record);
    if (read.end > begin_) return true;
  }
  done_ = true;
  return false;
}

}  // namespace velkin

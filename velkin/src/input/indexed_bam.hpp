// The BAM file opened for queries through its shared BAI index, with the check that its records
// come in coordinate order. htslib's types stay behind this header: only input/ includes htslib.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "velkin/src/input/bai_index.hpp"
#include "velkin/src/input/chrom_list.hpp"

struct htsFile;
struct bam1_t;

namespace velkin {

struct HtsFileCloser {
  void operator()(htsFile* file) const;
};
struct BamRecordDestroyer {
  void operator()(bam1_t* record) const;
};
using BamRecord = std::unique_ptr<bam1_t, BamRecordDestroyer>;

// Our errors say what went wrong; htslib's own log lines would only repeat it on standard error.
void silence_htslib_log();

// A BAM file opened for queries through a shared index. Its header is not read: the run has read
// it once. Blocks decompressed for one query are kept for the next ones.
class IndexedBam {
 public:
  // `index` must outlive the reader. Failures carry no context: the caller names the file.
  static platform::Result<IndexedBam> open(const std::string& bam_path, const BaiIndex& index);

 private:
  friend class RegionQuery;
  friend platform::Result<std::optional<std::string>> check_index_matches(const BaiIndex&,
                                                                          const ChromList&,
                                                                          const std::string&);
  IndexedBam(std::unique_ptr<htsFile, HtsFileCloser> file, const BaiIndex& index, BamRecord record,
             BamRecord held, std::string shown);

  // Moves to virtual offset `offset`; the record read last no longer precedes the next one.
  platform::Result<> seek(std::uint64_t offset);
  // Whether a record of reference `tid` at `pos`, just read, lies at or after the record read
  // before it; if so, it becomes the last one read. A few comparisons: every record read passes
  // here.
  bool in_order(std::int32_t tid, std::int64_t pos) {
    // Reads without a reference (-1) come after all others: as unsigned, -1 is the largest.
    const auto key = static_cast<std::uint32_t>(tid);
    if (key < last_key_ || (key == last_key_ && pos < last_pos_)) [[unlikely]] {
      return false;
    }
    last_key_ = key;
    last_pos_ = pos;
    return true;
  }
  // Fails, saying the file is not sorted, when `record` lies before the record read before it;
  // else makes it the last one read.
  platform::Result<> check_order(const bam1_t& record);
  // The case of a record that in_order refused: the error, or nothing for reads without a
  // reference, which keep the order they were written in.
  platform::Result<> out_of_order(const bam1_t& record);
  // Reads on up to virtual offset `to` (a bounded number of records) for a record out of
  // coordinate order, and fails saying so when it meets one. Used where the index does not match
  // what was read: an unsorted file that an indexer took as sorted shows the same, and sorting
  // is then the remedy.
  platform::Result<> look_for_disorder(std::uint64_t to);
  platform::Error index_mismatch(std::string_view reason) const;

  std::unique_ptr<htsFile, HtsFileCloser> file_;
  const BaiIndex* index_;
  // The record the current query has just read.
  BamRecord record_;
  // A record read past the end of a query's last chunk, kept for the query that starts there
  // (the next reference's, mostly), which then reads on without a seek.
  BamRecord held_;
  bool holding_ = false;
  std::uint64_t held_at_ = 0;
  // The record read last, while reading went on without a seek: its reference as an order key
  // and its position.
  std::uint32_t last_key_ = 0;
  std::int64_t last_pos_ = std::numeric_limits<std::int64_t>::min();
  std::string shown_;  // the file's path as text, for messages
};

}  // namespace velkin

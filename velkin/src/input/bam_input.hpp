// The BAM file through htslib: opening, the header's reference list, and region queries through
// the BAI index that yield the records overlapping a window.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <htslib/sam.h>

#include "platform/error/error.hpp"
#include "velkin/src/input/bai_index.hpp"
#include "velkin/src/input/chrom_list.hpp"

namespace velkin {

namespace hts {
struct FileCloser {
  void operator()(htsFile* file) const { hts_close(file); }
};
struct HeaderDestroyer {
  void operator()(sam_hdr_t* header) const { sam_hdr_destroy(header); }
};
struct RecordDestroyer {
  void operator()(bam1_t* record) const { bam_destroy1(record); }
};
}  // namespace hts

using BamRecord = std::unique_ptr<bam1_t, hts::RecordDestroyer>;

// Our errors say what went wrong; htslib's own log lines would only repeat it on standard error.
void silence_htslib_log();

// One reusable record buffer.
platform::Result<BamRecord> new_bam_record();

// The reference span of a record: the summed lengths of its M, D, N, = and X operations.
struct ReferenceSpan {
  std::int64_t length = 0;
  int bad_op = -1;  // the first operation code above 8, or -1
};
ReferenceSpan reference_span(const bam1_t& record);

// The references of the BAM file's header, in header order, lengths cut to their low 32 bits. The
// index file must be there and readable but is not read: a damaged index is reported by the BAI
// reader in its own words. A failure to open the file reads "opening BAM {path}" over its cause;
// a name that is not UTF-8 text, holds a space or a control character, or is given to two
// references fails, naming it. The
// header itself (its text above all, megabytes on an assembly of many scaffolds) is let go.
platform::Result<ChromList> read_chrom_list(const std::string& bam_path);

// The index against the BAM file, before any query: it must list as many references as the
// header's `chroms` (else it belongs to another file and its queries would silently find
// nothing), and nothing find_index_fault finds. A chunk past the end of a file without the BGZF
// end-of-file block means the file was cut short; with the block, that the index is another
// file's. Errors carry no context: each names the BAM file or the index. Gives the warning line
// (with its line feed) for a file without the end-of-file block, which may be cut short where no
// chunk shows it, or nothing.
platform::Result<std::optional<std::string>> check_index_matches(const BaiIndex& index,
                                                                 const ChromList& chroms,
                                                                 const std::string& bam_path);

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
  IndexedBam(std::unique_ptr<htsFile, hts::FileCloser> file, const BaiIndex& index, BamRecord held,
             std::string shown)
      : file_(std::move(file)), index_(&index), held_(std::move(held)), shown_(std::move(shown)) {}

  // Moves to virtual offset `offset`; the record read last no longer precedes the next one.
  platform::Result<> seek(std::uint64_t offset);
  // Whether `record` (just read) lies at or after the record read before it; if so, it becomes
  // the last one read. A few comparisons: every record read passes here.
  bool in_order(const bam1_core_t& record) {
    // Reads without a reference (-1) come after all others: as unsigned, -1 is the largest.
    const auto key = static_cast<std::uint32_t>(record.tid);
    if (key < last_key_ || (key == last_key_ && record.pos < last_pos_)) [[unlikely]] {
      return false;
    }
    last_key_ = key;
    last_pos_ = record.pos;
    return true;
  }
  // Fails, saying the file is not sorted, when `record` lies before the record read before it;
  // else makes it the last one read.
  platform::Result<> check_order(const bam1_t& record) {
    if (in_order(record.core)) [[likely]] {
      return {};
    }
    return out_of_order(record);
  }
  // The case of a record that in_order refused: the error, or nothing for reads without a
  // reference, which keep the order they were written in.
  platform::Result<> out_of_order(const bam1_t& record);
  // Reads on up to virtual offset `to` (a bounded number of records) for a record out of
  // coordinate order, and fails saying so when it meets one. Used where the index does not match
  // what was read: an unsorted file that an indexer took as sorted shows the same, and sorting
  // is then the remedy.
  platform::Result<> look_for_disorder(std::uint64_t to);
  platform::Error index_mismatch(std::string_view reason) const;

  std::unique_ptr<htsFile, hts::FileCloser> file_;
  const BaiIndex* index_;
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

// The records of reference `tid` whose [start, end) overlaps [begin, end) (0-based, half-open), in
// file order. A read whose CIGAR consumes no reference base covers one base at its start. The
// file must be sorted by coordinate, as an indexed one is. Unmapped records placed on the
// reference may be missed (the linear index does not cover them): nothing counts them.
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

  // Reads the next record into `record`: true, or false when the query is exhausted.
  platform::Result<bool> next(bam1_t& record);

  // The reference span of the record last returned by next().
  const ReferenceSpan& span() const { return span_; }

 private:
  RegionQuery(IndexedBam& bam, int tid, std::int64_t begin, std::int64_t end, BaiScan scan)
      : bam_(&bam), tid_(tid), begin_(begin), end_(end), scan_(scan) {}

  // Moves to where the query starts; true when `record` then holds its first record already
  // (read past the end of the query before).
  platform::Result<bool> start(bam1_t& record);
  // The error of a read within the reference's chunks that gave `ret`, or a record with a
  // reference or position below -1.
  platform::Error unreadable(int ret, const bam1_t& record) const;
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
  ReferenceSpan span_;
};

}  // namespace velkin

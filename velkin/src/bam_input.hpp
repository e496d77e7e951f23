// The BAM file through htslib: opening, the header's reference list, and region queries through
// the BAI index that yield the records overlapping a window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <htslib/sam.h>

#include "bai_index.hpp"
#include "chrom_list.hpp"
#include "platform/error/error.hpp"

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
// a name that is not UTF-8 text or holds a space or a control character fails, naming it. The
// header itself (its text above all, megabytes on an assembly of many scaffolds) is let go.
platform::Result<ChromList> read_chrom_list(const std::string& bam_path);

// Fails without context (the caller names the file) when the index lists another number of
// references than the header's `header_count`: it then belongs to another file, and its queries
// would silently find nothing.
platform::Result<> check_index_belongs(const BaiIndex& index, std::size_t header_count,
                                       const std::string& bam_path);

// A BAM file opened for queries through a shared index. Its header is not read: the run has read
// it once. Blocks decompressed for one query are kept for the next ones.
class IndexedBam {
 public:
  // `index` must outlive the reader. Failures carry no context: the caller names the file.
  static platform::Result<IndexedBam> open(const std::string& bam_path, const BaiIndex& index);

 private:
  friend class RegionQuery;
  IndexedBam(std::unique_ptr<htsFile, hts::FileCloser> file, const BaiIndex& index)
      : file_(std::move(file)), index_(&index) {}

  std::unique_ptr<htsFile, hts::FileCloser> file_;
  const BaiIndex* index_;
};

// The records of reference `tid` whose [start, end) overlaps [begin, end) (0-based, half-open), in
// file order. A read whose CIGAR consumes no reference base covers one base at its start. The
// file must be sorted by coordinate, as an indexed one is. Unmapped records placed on the
// reference may be missed (the linear index does not cover them): nothing counts them.
class RegionQuery {
 public:
  // Nothing when end < begin.
  static std::optional<RegionQuery> make(IndexedBam& bam, int tid, std::int64_t begin,
                                         std::int64_t end);

  // Reads the next record into `record`: true, or false when the query is exhausted. Fails on a
  // truncated or unreadable file and on records with a reference or position below -1.
  platform::Result<bool> next(bam1_t& record);

  // The reference span of the record last returned by next().
  const ReferenceSpan& span() const { return span_; }

 private:
  RegionQuery(IndexedBam& bam, int tid, std::int64_t begin, std::int64_t end, BaiScan scan)
      : bam_(&bam), tid_(tid), begin_(begin), end_(end), scan_(scan) {}

  IndexedBam* bam_;
  int tid_;
  std::int64_t begin_;
  std::int64_t end_;
  BaiScan scan_;
  bool started_ = false;
  bool done_ = false;
  ReferenceSpan span_;
};

}  // namespace velkin

// The BAM file with its index, through htslib: opening, the header's reference list, and region
// queries that yield exactly the records overlapping a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <htslib/sam.h>

#include "chrom_list.hpp"
#include "platform/error/error.hpp"

namespace velkin {

namespace hts {
struct FileCloser {
  void operator()(htsFile* file) const { hts_close(file); }
};
struct IndexDestroyer {
  void operator()(hts_idx_t* index) const { hts_idx_destroy(index); }
};
struct HeaderDestroyer {
  void operator()(sam_hdr_t* header) const { sam_hdr_destroy(header); }
};
struct IteratorDestroyer {
  void operator()(hts_itr_t* iterator) const { hts_itr_destroy(iterator); }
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

// A BAM file opened for random access with its index ("{bam}.bai", or "{bam}.csi" when there is
// no .bai file).
class IndexedBam {
 public:
  // Opens the index, then the BAM file. Failures carry no context: the caller names the file.
  // With IndexUse::HeaderOnly the index file is only opened, not loaded: a reader that serves
  // the header alone must not fail on an index that the BAI statistics report in their own words.
  enum class IndexUse { Queries, HeaderOnly };
  static platform::Result<IndexedBam> open(const std::string& bam_path,
                                           IndexUse use = IndexUse::Queries);

  // Reads the header (SAM text and reference list); needed before any query. A loaded index
  // must list as many references as the header: one that does not belongs to another file, and
  // its queries would silently find nothing.
  platform::Result<> read_header();
  const sam_hdr_t& header() const { return *header_; }

  // The header index of the reference named exactly `name` (byte for byte), or -1. `expected`
  // is tried first: the index of that name when the file was planned.
  int resolve_reference(std::string_view name, std::uint64_t expected) const;

 private:
  friend class RegionQuery;
  IndexedBam() = default;

  std::string index_path_;
  std::unique_ptr<hts_idx_t, hts::IndexDestroyer> index_;
  std::unique_ptr<htsFile, hts::FileCloser> file_;
  std::unique_ptr<sam_hdr_t, hts::HeaderDestroyer> header_;
};

// The header's references in header order, lengths cut to their low 32 bits. Fails, naming the
// first such reference, when a name is not UTF-8 text or holds a space or a control character.
platform::Result<ChromList> chrom_list(const sam_hdr_t& header);

// The records of reference `tid` whose [start, end) overlaps [begin, end) (0-based, half-open), in
// file order. A read whose CIGAR consumes no reference base covers one base at its start.
class RegionQuery {
 public:
  // Nothing when the index cannot answer the query.
  static std::unique_ptr<RegionQuery> make(IndexedBam& bam, int tid, std::int64_t begin,
                                           std::int64_t end);

  // Reads the next record into `record`: true, or false when the query is exhausted. Fails on a
  // truncated or unreadable file and on records with a reference or position below -1.
  platform::Result<bool> next(bam1_t& record);

  // The reference span of the record last returned by next().
  const ReferenceSpan& span() const { return state_.span; }

  // Called by htslib's iterator for every record it reads (public only for that callback).
  struct State {
    ReferenceSpan span;
    const char* invalid_field = nullptr;  // set when a record field is out of range
    std::int64_t invalid_value = 0;
  };

 private:
  RegionQuery(IndexedBam& bam, hts_itr_t* iterator) : bam_(bam), iterator_(iterator) {}

  IndexedBam& bam_;
  std::unique_ptr<hts_itr_t, hts::IteratorDestroyer> iterator_;
  State state_;
};

}  // namespace velkin

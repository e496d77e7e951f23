#include "velkin/src/input/bam_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include <htslib/bgzf.h>
#include <htslib/hts_log.h>

#include "platform/fs/file_io.hpp"
#include "platform/fs/unique_fd.hpp"
#include "platform/text/debug_quote.hpp"
#include "platform/text/utf8.hpp"

namespace velkin {
namespace {

// Decompressed blocks a query reader keeps, at most 64 KiB each.
constexpr int kBlockCacheBytes = 1 << 20;

// The order key of reads without a reference (-1 as unsigned): they come after all others.
constexpr std::uint32_t kUnplacedKey = 0xFFFFFFFF;

// Records read on, at most, for a sign that the file is unsorted where the index does not match
// what was read: some milliseconds.
constexpr int kDisorderLookahead = 1 << 16;

// Whether `path` can be opened for reading; the operating system's error when not.
platform::Result<> check_readable(const std::string& path) {
  const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return platform::fail(platform::Error::last_os());
  return {};
}

// Whether "{bam}.bai", or "{bam}.csi" when the .bai file does not exist, can be read.
platform::Result<> check_index_readable(const std::string& bam_path) {
  auto readable = check_readable(bam_path + ".bai");
  if (readable) return {};
  if (readable.error().os_code() != ENOENT) return readable;
  return check_readable(bam_path + ".csi");
}

// The failure of a BGZF stream after a read came up short: the decoder's error when it has one,
// else a record or header cut off by the end of the file.
platform::Error bgzf_failure(const BGZF* bgzf) {
  const unsigned code = bgzf == nullptr ? 0 : bgzf->errcode;
  // A short read also leaves a decoding error behind: the short read is the cause.
  if (code & BGZF_ERR_IO) {
    if (errno != 0) return platform::Error::last_os();
    return platform::unexpected_eof();
  }
  if (code & BGZF_ERR_CRC) return platform::Error("BGZF block checksum mismatch");
  if (code & BGZF_ERR_ZLIB) return platform::Error("invalid BGZF block: corrupt deflate data");
  if (code & BGZF_ERR_HEADER) return platform::Error("invalid BGZF block header");
  return platform::unexpected_eof();
}

// The failure of a read that gave `ret` below -1, or of a record read whole whose reference or
// position lies below -1: such a record must fail, not end a query as another reference would.
platform::Error bad_record(int ret, const bam1_t& record, const BGZF* bgzf) {
  if (ret == -4) return platform::Error("invalid BAM record");
  if (ret < 0) return bgzf_failure(bgzf);
  if (record.core.tid < -1) {
    return platform::Error(
        fmt::format("invalid record: reference sequence ID {}", record.core.tid));
  }
  return platform::Error(fmt::format("invalid record: position {}", record.core.pos));
}

// Whether a reference name can stand in a track: UTF-8 text without spaces or control characters.
// A tab or line break would split the name's bedGraph lines into others, and bytes that are not
// UTF-8 would give a track name that no record's reference matches.
bool is_track_name(std::string_view name) {
  if (!platform::is_valid_utf8(name)) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte <= ' ' || byte == 0x7F) return false;
    // C2 80 to C2 9F encode the C1 controls U+0080 to U+009F.
    if (byte == 0xC2 && static_cast<unsigned char>(name[i + 1]) <= 0x9F) return false;
  }
  return true;
}

std::string opening_bam(const std::string& bam_path) {
  return fmt::format("opening BAM {}", platform::lossy_utf8(bam_path));
}

// Opens the file and checks that it is a BGZF-compressed BAM file.
platform::Result<std::unique_ptr<htsFile, hts::FileCloser>> open_bam_file(
    const std::string& bam_path) {
  if (auto readable = check_readable(bam_path); !readable) {
    return platform::fail(std::move(readable.error()));
  }
  errno = 0;
  std::unique_ptr<htsFile, hts::FileCloser> file(hts_open(bam_path.c_str(), "rb"));
  if (!file) {
    if (errno != 0) return platform::fail(platform::Error::last_os());
    return platform::fail("cannot read the file as BAM");
  }
  const htsFormat* format = hts_get_format(file.get());
  if (format->format != htsExactFormat::bam || format->compression != htsCompression::bgzf) {
    return platform::fail("not a BAM file");
  }
  return file;
}

// The header's references in header order, lengths cut to their low 32 bits. Fails, naming the
// first such reference, when a name is not UTF-8 text or holds a space or a control character,
// or is the name of an earlier reference: a track has one run of lines per name, and two
// references of one name would give overlapping ones.
platform::Result<ChromList> chrom_list(const sam_hdr_t& header) {
  ChromList chroms;
  const auto count = static_cast<std::size_t>(std::max(header.n_targets, 0));
  chroms.reserve(count);
  std::unordered_set<std::string_view> names;
  names.reserve(count);
  for (int tid = 0; tid < header.n_targets; ++tid) {
    const std::string_view name = header.target_name[tid];
    if (!is_track_name(name)) {
      return platform::fail(
          "invalid reference name {} in the BAM header: a name must be UTF-8 text without spaces "
          "or control characters",
          platform::debug_quote_path(name));
    }
    if (!names.insert(name).second) {
      return platform::fail(
          "reference name {} appears twice in the BAM header: every reference needs a name of "
          "its own",
          platform::debug_quote_path(name));
    }
    chroms.push_back(ChromEntry{
        .name = std::string(name),
        .length = static_cast<std::uint32_t>(sam_hdr_tid2len(&header, tid)),
    });
  }
  return chroms;
}

}  // namespace

void silence_htslib_log() {
  hts_set_log_level(HTS_LOG_OFF);
}

platform::Result<BamRecord> new_bam_record() {
  BamRecord record(bam_init1());
  if (!record) return platform::fail(platform::Error::os(ENOMEM));
  return record;
}

ReferenceSpan reference_span(const bam1_t& record) {
  ReferenceSpan span;
  const std::uint32_t* cigar = bam_get_cigar(&record);
  for (std::uint32_t i = 0; i < record.core.n_cigar; ++i) {
    const int op = bam_cigar_op(cigar[i]);
    switch (op) {
      case BAM_CMATCH:
      case BAM_CDEL:
      case BAM_CREF_SKIP:
      case BAM_CEQUAL:
      case BAM_CDIFF:
        span.length += bam_cigar_oplen(cigar[i]);
        break;
      default:
        if (op > BAM_CDIFF && span.bad_op < 0) span.bad_op = op;
        break;
    }
  }
  return span;
}

platform::Result<ChromList> read_chrom_list(const std::string& bam_path) {
  if (auto index = check_index_readable(bam_path); !index) {
    return platform::fail(std::move(index.error()).context(opening_bam(bam_path)));
  }
  auto file = open_bam_file(bam_path);
  if (!file) return platform::fail(std::move(file.error()).context(opening_bam(bam_path)));
  errno = 0;
  const std::unique_ptr<sam_hdr_t, hts::HeaderDestroyer> header(sam_hdr_read(file->get()));
  if (!header) {
    const BGZF* bgzf = (*file)->fp.bgzf;
    if (bgzf != nullptr && bgzf->errcode != 0) return platform::fail(bgzf_failure(bgzf));
    return platform::fail("invalid BAM header");
  }
  return chrom_list(*header);
}

platform::Error IndexedBam::index_mismatch(std::string_view reason) const {
  return platform::Error(fmt::format(
      "index {}.bai does not match the BAM file {}: {}; re-index it with `samtools index`", shown_,
      shown_, reason));
}

platform::Result<std::optional<std::string>> check_index_matches(const BaiIndex& index,
                                                                 const ChromList& chroms,
                                                                 const std::string& bam_path) {
  const std::size_t listed = index.references.size();
  if (listed != chroms.size()) {
    return platform::fail(
        "index {} does not belong to this BAM file: it lists {} reference sequences, the header {}",
        platform::lossy_utf8(bam_path + ".bai"), listed, chroms.size());
  }
  auto bam = IndexedBam::open(bam_path, index);
  if (!bam) return platform::fail(std::move(bam.error()).context(opening_bam(bam_path)));
  errno = 0;
  const int eof_block = bgzf_check_EOF(bam->file_->fp.bgzf);
  struct stat status;
  if (eof_block < 0 || eof_block > 1 || ::stat(bam_path.c_str(), &status) != 0) {
    return platform::fail(platform::Error::last_os().context(opening_bam(bam_path)));
  }
  const bool has_eof_block = eof_block == 1;
  const IndexFaultAt found = find_index_fault(index, static_cast<std::uint64_t>(status.st_size));
  const std::string_view name =
      found.tid < chroms.size() ? std::string_view(chroms[found.tid].name) : std::string_view();
  switch (found.fault) {
    case IndexFault::none:
      break;
    case IndexFault::past_end:
      // A writer ends every BAM file with the end-of-file block: without it, the file is most
      // likely cut short, and the index lists what was cut off.
      if (!has_eof_block) {
        return platform::fail("BAM file {} is truncated: its index lists records past its end",
                              bam->shown_);
      }
      return platform::fail(bam->index_mismatch("it lists records past the end of the file"));
    case IndexFault::reversed_chunk:
      return platform::fail(bam->index_mismatch(
          fmt::format("it lists a chunk of {} that ends before it begins", name)));
    case IndexFault::linear_past_chunks:
      return platform::fail(bam->index_mismatch(
          fmt::format("its linear index for {} points past the records it lists", name)));
    case IndexFault::linear_out_of_order: {
      // So does the index of an unsorted file that an indexer took as sorted: its records,
      // read from the reference's first chunk on, tell. A failure to seek there leaves the
      // fault found.
      const BaiReference& reference = index.references[found.tid];
      if (bam->seek(reference.first_offset)) {
        if (auto sorted = bam->look_for_disorder(reference.last_offset); !sorted) {
          return platform::fail(std::move(sorted.error()));
        }
      }
      return platform::fail(
          bam->index_mismatch(fmt::format("its linear index for {} goes backwards", name)));
    }
  }
  if (has_eof_block) return std::nullopt;
  return fmt::format("Warning: BAM file {} has no end-of-file marker: it may be truncated\n",
                     bam->shown_);
}

platform::Result<IndexedBam> IndexedBam::open(const std::string& bam_path, const BaiIndex& index) {
  auto file = open_bam_file(bam_path);
  if (!file) return platform::fail(std::move(file.error()));
  auto held = new_bam_record();
  if (!held) return platform::fail(std::move(held.error()));
  hts_set_cache_size(file->get(), kBlockCacheBytes);
  return IndexedBam(std::move(*file), index, std::move(*held), platform::lossy_utf8(bam_path));
}

platform::Result<> IndexedBam::seek(std::uint64_t offset) {
  holding_ = false;
  last_key_ = 0;
  last_pos_ = std::numeric_limits<std::int64_t>::min();
  BGZF* bgzf = file_->fp.bgzf;
  if (bgzf_seek(bgzf, static_cast<std::int64_t>(offset), SEEK_SET) < 0) {
    return platform::fail(bgzf_failure(bgzf));
  }
  return {};
}

platform::Result<> IndexedBam::out_of_order(const bam1_t& record) {
  const auto key = static_cast<std::uint32_t>(record.core.tid);
  // Reads without a reference keep the order they were written in.
  if (key == kUnplacedKey && last_key_ == kUnplacedKey) {
    last_pos_ = record.core.pos;
    return {};
  }
  const std::string name = platform::debug_quote_path(bam_get_qname(&record));
  std::string what;
  if (key == last_key_) {
    what = fmt::format("record {} at position {} follows one at position {}", name,
                       record.core.pos + 1, last_pos_ + 1);
  } else if (last_key_ == kUnplacedKey) {
    what = fmt::format("record {} follows records without a reference", name);
  } else {
    what = fmt::format("record {} of an earlier reference follows one of a later reference", name);
  }
  return platform::fail("BAM file {} is not sorted by coordinate: {}; sort it with `samtools sort`",
                        shown_, what);
}

platform::Result<> IndexedBam::look_for_disorder(std::uint64_t to) {
  BGZF* bgzf = file_->fp.bgzf;
  holding_ = false;
  bam1_t& record = *held_;
  for (int i = 0; i < kDisorderLookahead && static_cast<std::uint64_t>(bgzf_tell(bgzf)) < to; ++i) {
    // This reading only looks for a better explanation of a fault already found: a record that
    // cannot be read ends it, and the fault found first is reported.
    if (bam_read1(bgzf, &record) < 0 || record.core.tid < -1 || record.core.pos < -1) return {};
    if (auto ordered = check_order(record); !ordered) return ordered;
  }
  return {};
}

std::optional<RegionQuery> RegionQuery::make(IndexedBam& bam, int tid, std::int64_t begin,
                                             std::int64_t end) {
  if (end < begin) return std::nullopt;
  const auto scan = tid < 0 ? std::nullopt : bam.index_->scan(static_cast<std::size_t>(tid), begin);
  RegionQuery query(bam, tid, std::max<std::int64_t>(begin, 0), end, scan.value_or(BaiScan{}));
  // A reference without records has an answer too: none.
  query.done_ = !scan;
  return query;
}

platform::Result<bool> RegionQuery::start(bam1_t& record) {
  IndexedBam& bam = *bam_;
  if (scan_.from >= scan_.to) {
    return platform::fail(bam.index_mismatch("its linear index points past the records it lists"));
  }
  // The query of the next small reference mostly starts where the last one ended: a seek would
  // drop the block in hand and decompress (or copy from the cache) the same block again.
  if (bam.holding_ && bam.held_at_ == scan_.from) {
    bam.holding_ = false;
    std::swap(record, *bam.held_);
    return true;
  }
  bam.holding_ = false;
  if (static_cast<std::uint64_t>(bgzf_tell(bam.file_->fp.bgzf)) != scan_.from) {
    if (auto moved = bam.seek(scan_.from); !moved) return platform::fail(std::move(moved.error()));
    after_seek_ = true;
  }
  return false;
}

platform::Error RegionQuery::unreadable(int ret, const bam1_t& record) const {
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
  return bad_record(ret, record, bgzf);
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

platform::Result<bool> RegionQuery::next(bam1_t& record) {
  if (done_) return false;
  BGZF* bgzf = bam_->file_->fp.bgzf;
  errno = 0;
  bool have_record = false;
  if (!started_) {
    started_ = true;
    auto held = start(record);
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
      const int ret = bam_read1(bgzf, &record);
      const bam1_core_t& core = record.core;
      if (ret < 0 || core.tid < -1 || core.pos < -1) [[unlikely]] {
        return platform::fail(unreadable(ret, record));
      }
      if (!bam_->in_order(core)) [[unlikely]] {
        if (auto ordered = bam_->out_of_order(record); !ordered) {
          return platform::fail(std::move(ordered.error()));
        }
      }
      after_seek_ = false;
    }
    have_record = false;
    const bam1_core_t& core = record.core;
    // Within the reference's chunks a sorted file holds its records only.
    if (core.tid != tid_) [[unlikely]] {
      if (auto sorted = bam_->look_for_disorder(scan_.to); !sorted) {
        return platform::fail(std::move(sorted.error()));
      }
      return platform::fail(bam_->index_mismatch(
          "a record of another reference lies among the records it lists for one"));
    }
    span_ = reference_span(record);
    // The file is sorted: a record starting at or past the end of the window ends the query.
    if (core.pos >= end_) break;
    const std::int64_t record_end = core.pos + (span_.length > 0 ? span_.length : 1);
    if (record_end > begin_) return true;
  }
  done_ = true;
  return false;
}

}  // namespace velkin

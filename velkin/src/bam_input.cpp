#include "bam_input.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <htslib/bgzf.h>
#include <htslib/hts_log.h>

#include "platform/fs/unique_fd.hpp"
#include "platform/text/debug_quote.hpp"
#include "platform/text/utf8.hpp"

namespace velkin {
namespace {

// Decompressed blocks a query reader keeps, at most 64 KiB each.
constexpr int kBlockCacheBytes = 1 << 20;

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
    return platform::Error("failed to fill whole buffer");
  }
  if (code & BGZF_ERR_CRC) return platform::Error("BGZF block checksum mismatch");
  if (code & BGZF_ERR_ZLIB) return platform::Error("invalid BGZF block: corrupt deflate data");
  if (code & BGZF_ERR_HEADER) return platform::Error("invalid BGZF block header");
  return platform::Error("failed to fill whole buffer");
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
    return std::unexpected(std::move(readable.error()));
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
// first such reference, when a name is not UTF-8 text or holds a space or a control character.
platform::Result<ChromList> chrom_list(const sam_hdr_t& header) {
  ChromList chroms;
  chroms.reserve(static_cast<std::size_t>(std::max(header.n_targets, 0)));
  for (int tid = 0; tid < header.n_targets; ++tid) {
    const std::string_view name = header.target_name[tid];
    if (!is_track_name(name)) {
      return platform::fail(
          "invalid reference name {} in the BAM header: a name must be UTF-8 text without spaces "
          "or control characters",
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

platform::Result<> check_index_belongs(const BaiIndex& index, std::size_t header_count,
                                       const std::string& bam_path) {
  const std::size_t listed = index.references.size();
  if (listed == header_count) return {};
  return platform::fail(
      "index {} does not belong to this BAM file: it lists {} reference sequences, the header {}",
      platform::lossy_utf8(bam_path + ".bai"), listed, header_count);
}

platform::Result<IndexedBam> IndexedBam::open(const std::string& bam_path, const BaiIndex& index) {
  auto file = open_bam_file(bam_path);
  if (!file) return std::unexpected(std::move(file.error()));
  hts_set_cache_size(file->get(), kBlockCacheBytes);
  return IndexedBam(std::move(*file), index);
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

platform::Result<bool> RegionQuery::next(bam1_t& record) {
  if (done_) return false;
  BGZF* bgzf = bam_->file_->fp.bgzf;
  errno = 0;
  if (!started_) {
    started_ = true;
    // The query of the next small reference mostly starts where the last one ended: a seek would
    // drop the block in hand and decompress (or copy from the cache) the same block again.
    if (static_cast<std::uint64_t>(bgzf_tell(bgzf)) != scan_.from &&
        bgzf_seek(bgzf, static_cast<std::int64_t>(scan_.from), SEEK_SET) < 0) {
      return platform::fail(bgzf_failure(bgzf));
    }
  }
  while (true) {
    // Past the reference's last chunk only other references' records follow.
    if (static_cast<std::uint64_t>(bgzf_tell(bgzf)) >= scan_.to) break;
    const int ret = bam_read1(bgzf, &record);
    if (ret == -1) break;
    if (ret == -4) return platform::fail("invalid BAM record");
    if (ret < 0) return platform::fail(bgzf_failure(bgzf));
    const bam1_core_t& core = record.core;
    // A broken reference or position must fail, not end the query as another reference would.
    if (core.tid < -1) return platform::fail("invalid record: reference sequence ID {}", core.tid);
    if (core.pos < -1) return platform::fail("invalid record: position {}", core.pos);
    span_ = reference_span(record);
    // The file is sorted: a record of another reference, or one starting at or past the end of
    // the window, ends the query.
    if (core.tid != tid_ || core.pos >= end_) break;
    const std::int64_t record_end = core.pos + (span_.length > 0 ? span_.length : 1);
    if (record_end > begin_) return true;
  }
  done_ = true;
  return false;
}

}  // namespace velkin

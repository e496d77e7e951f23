/*
 * Opens and checks BAM files through htslib, turns read failures into error values, and reduces
 * one record to the fields counting uses. `open_bam_file` first opens the path itself, so an
 * unreadable file fails with the operating system's error instead of htslib's. `bad_record`
 * classifies a failed or malformed read and hands stream failures to `bgzf_failure`, which reads
 * the stream's error bits. `aligned_read` walks the CIGAR once to find where the record ends on
 * the reference.
 */
#include "velkin/src/input/bam_file.hpp"

#include <fcntl.h>

#include <cerrno>

#include <htslib/bgzf.h>
#include <htslib/hts_log.h>

#include "platform/fs/file_io.hpp"
#include "platform/fs/unique_fd.hpp"
#include "platform/text/utf8.hpp"

namespace velkin {

void HtsFileCloser::operator()(htsFile* file) const {
  hts_close(file);
}

void BamRecordDestroyer::operator()(bam1_t* record) const {
  bam_destroy1(record);
}

void silence_htslib_log() {
  hts_set_log_level(HTS_LOG_OFF);
}

// The descriptor is closed when `file` goes out of scope; only whether the open succeeds matters.
platform::Result<> check_readable(const std::string& path) {
  const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return platform::fail(platform::Error::last_os());
  return {};
}

// An error other than a missing .bai, such as a permission error, is returned as it is and .csi is
// never tried.
platform::Result<> check_index_readable(const std::string& bam_path) {
  auto readable = check_readable(bam_path + ".bai");
  if (readable) return {};
  if (readable.error().os_code() != ENOENT) return readable;
  return check_readable(bam_path + ".csi");
}

std::string opening_bam(const std::string& bam_path) {
  return fmt::format("opening BAM {}", platform::lossy_utf8(bam_path));
}

platform::Result<BamFile> open_bam_file(const std::string& bam_path) {
  if (auto readable = check_readable(bam_path); !readable) {
    return platform::fail(std::move(readable.error()));
  }
  // Cleared so that a failing `hts_open` that leaves errno at 0 is reported as a format failure,
  // not an OS one.
  errno = 0;
  BamFile file(hts_open(bam_path.c_str(), "rb"));
  if (!file) {
    if (errno != 0) return platform::fail(platform::Error::last_os());
    return platform::fail("cannot read the file as BAM");
  }
  const htsFormat* format = hts_get_format(file.get());
  // Rejects readable files of other kinds, for example SAM text or a BAM without BGZF compression.
  if (format->format != htsExactFormat::bam || format->compression != htsCompression::bgzf) {
    return platform::fail("not a BAM file");
  }
  return file;
}

platform::Result<BamRecord> new_bam_record() {
  BamRecord record(bam_init1());
  if (!record) return platform::fail(platform::Error::os(ENOMEM));
  return record;
}

platform::Error bgzf_failure(const BGZF* bgzf) {
  // A null stream counts as having no error code and ends as an unexpected end of file.
  const unsigned code = bgzf == nullptr ? 0 : bgzf->errcode;
  // A short read also leaves a decoding error behind: the short read is the cause.
  if (code & BGZF_ERR_IO) {
    // A nonzero errno comes from the failing read; 0 means the file ended inside a block.
    if (errno != 0) return platform::Error::last_os();
    return platform::unexpected_eof();
  }
  // The bits are tested in this order, so when several are set the checksum names the failure.
  if (code & BGZF_ERR_CRC) return platform::Error("BGZF block checksum mismatch");
  if (code & BGZF_ERR_ZLIB) return platform::Error("invalid BGZF block: corrupt deflate data");
  if (code & BGZF_ERR_HEADER) return platform::Error("invalid BGZF block header");
  return platform::unexpected_eof();
}

platform::Error bad_record(int ret, const bam1_t& record, const BGZF* bgzf) {
  // Other negative codes are stream failures; a `ret` of 0 or more means the record was read whole
  // but a field is out of range.
  if (ret == -4) return platform::Error("invalid BAM record");
  if (ret < 0) return bgzf_failure(bgzf);
  if (record.core.tid < -1) {
    return platform::Error(
        fmt::format("invalid record: reference sequence ID {}", record.core.tid));
  }
  return platform::Error(fmt::format("invalid record: position {}", record.core.pos));
}

AlignedRead aligned_read(const bam1_t& record) {
  const bam1_core_t& core = record.core;
  // The reference span: the summed lengths of the M, D, N, = and X operations.
  std::int64_t span = 0;
  int bad_op = -1;
  const std::uint32_t* cigar = bam_get_cigar(&record);
  for (std::uint32_t i = 0; i < core.n_cigar; ++i) {
    const int op = bam_cigar_op(cigar[i]);
    switch (op) {
      case BAM_CMATCH:
      case BAM_CDEL:
      case BAM_CREF_SKIP:
      case BAM_CEQUAL:
      case BAM_CDIFF:
        span += bam_cigar_oplen(cigar[i]);
        break;
      default:
        // Codes above `BAM_CDIFF` are no CIGAR operations: the first one is kept, while I, S, H
        // and P add nothing to the span.
        if (op > BAM_CDIFF && bad_op < 0) bad_op = op;
        break;
    }
  }
  return AlignedRead{
      .flag = core.flag,
      .mapping_quality = core.qual,
      .tid = core.tid,
      .pos = core.pos,
      .end = core.pos + std::max<std::int64_t>(span, 1),
      .bad_cigar_op = bad_op,
      .mate_tid = core.mtid,
      .mate_pos = core.mpos,
      .tlen = static_cast<std::int32_t>(core.isize),
  };
}

}  // namespace velkin

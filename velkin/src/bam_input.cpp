#include "bam_input.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <htslib/bgzf.h>
#include <htslib/hts_log.h>

#include "platform/text/debug_quote.hpp"
#include "platform/text/utf8.hpp"

namespace velkin {
namespace {

// Decompressed blocks a query reader keeps, at most 64 KiB each.
constexpr int kBlockCacheBytes = 1 << 20;

// Whether `path` can be opened for reading; the operating system's error when not.
platform::Result<> check_readable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return platform::fail(platform::Error::last_os());
  ::close(fd);
  return {};
}

struct IndexPath {
  std::string path;
  int format;
};

// "{bam}.bai", or "{bam}.csi" only when the .bai file does not exist.
platform::Result<IndexPath> find_index(const std::string& bam_path) {
  IndexPath bai{bam_path + ".bai", HTS_FMT_BAI};
  auto readable = check_readable(bai.path);
  if (readable) return bai;
  if (readable.error().os_code() != ENOENT) return std::unexpected(std::move(readable.error()));
  IndexPath csi{bam_path + ".csi", HTS_FMT_CSI};
  if (auto csi_readable = check_readable(csi.path); !csi_readable) {
    return std::unexpected(std::move(csi_readable.error()));
  }
  return csi;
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

extern "C" int read_checked_record(BGZF* bgzf, void* data, void* r, int* tid, hts_pos_t* begin,
                                   hts_pos_t* end) {
  auto* record = static_cast<bam1_t*>(r);
  auto* state = static_cast<RegionQuery::State*>(data);
  const int ret = bam_read1(bgzf, record);
  if (ret < 0) return ret;
  // htslib ends the iteration at a record of another reference; a broken one must fail instead.
  if (record->core.tid < -1) {
    state->invalid_field = "reference sequence ID";
    state->invalid_value = record->core.tid;
    return -4;
  }
  if (record->core.pos < -1) {
    state->invalid_field = "position";
    state->invalid_value = record->core.pos;
    return -4;
  }
  state->span = reference_span(*record);
  *tid = record->core.tid;
  *begin = record->core.pos;
  *end = record->core.pos + (state->span.length > 0 ? state->span.length : 1);
  return ret;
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

platform::Result<BamHeader> BamHeader::open(const std::string& bam_path) {
  if (auto index_path = find_index(bam_path); !index_path) {
    return std::unexpected(std::move(index_path.error()));
  }
  auto file = open_bam_file(bam_path);
  if (!file) return std::unexpected(std::move(file.error()));
  BamHeader header;
  header.file_ = std::move(*file);
  return header;
}

platform::Result<> BamHeader::read() {
  errno = 0;
  header_.reset(sam_hdr_read(file_.get()));
  if (header_) return {};
  const BGZF* bgzf = file_->fp.bgzf;
  if (bgzf != nullptr && bgzf->errcode != 0) return platform::fail(bgzf_failure(bgzf));
  return platform::fail("invalid BAM header");
}

std::vector<int> BamHeader::query_references(const ChromList& chroms) {
  sam_hdr_t& header = *header_;
  std::vector<int> tids;
  tids.reserve(chroms.size());
  for (std::size_t i = 0; i < chroms.size(); ++i) {
    const std::string& name = chroms[i].name;
    if (i < static_cast<std::size_t>(header.n_targets) && name == header.target_name[i]) {
      tids.push_back(static_cast<int>(i));
      continue;
    }
    // sam_hdr_name2tid also knows alternative names; only an exact name counts here.
    const int tid = sam_hdr_name2tid(&header, name.c_str());
    tids.push_back(tid >= 0 && name == header.target_name[tid] ? tid : -1);
  }
  return tids;
}

platform::Result<BamIndex> BamIndex::load(const std::string& bam_path, const sam_hdr_t& header) {
  auto index_path = find_index(bam_path);
  if (!index_path) return std::unexpected(std::move(index_path.error()));
  BamIndex index;
  index.index_.reset(hts_idx_load3(bam_path.c_str(), index_path->path.c_str(), index_path->format,
                                   HTS_IDX_SILENT_FAIL));
  if (!index.index_) {
    return platform::fail("invalid or truncated index file {}",
                          platform::lossy_utf8(index_path->path));
  }
  if (hts_idx_nseq(index.index_.get()) != header.n_targets) {
    return platform::fail(
        "index {} does not belong to this BAM file: it lists {} reference "
        "sequences, the header {}",
        platform::lossy_utf8(index_path->path), hts_idx_nseq(index.index_.get()), header.n_targets);
  }
  return index;
}

platform::Result<IndexedBam> IndexedBam::open(const std::string& bam_path, const BamIndex& index) {
  auto file = open_bam_file(bam_path);
  if (!file) return std::unexpected(std::move(file.error()));
  hts_set_cache_size(file->get(), kBlockCacheBytes);
  return IndexedBam(std::move(*file), index);
}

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

std::unique_ptr<RegionQuery> RegionQuery::make(IndexedBam& bam, int tid, std::int64_t begin,
                                               std::int64_t end) {
  hts_itr_t* iterator =
      hts_itr_query(bam.index_->index_.get(), tid, begin, end, read_checked_record);
  if (iterator == nullptr) return nullptr;
  // A query whose first chunk of records starts where the reader stands (the next small reference
  // after the one just read) begins there: htslib would seek to it, which drops the block in hand
  // and decompresses (or copies from the cache) the same block again for every query.
  if (iterator->off != nullptr && iterator->n_off > 0 &&
      static_cast<std::uint64_t>(bgzf_tell(bam.file_->fp.bgzf)) == iterator->off[0].u) {
    iterator->i = 0;
    iterator->curr_off = iterator->off[0].u;
  }
  return std::unique_ptr<RegionQuery>(new RegionQuery(bam, iterator));
}

platform::Result<bool> RegionQuery::next(bam1_t& record) {
  BGZF* bgzf = bam_.file_->fp.bgzf;
  errno = 0;
  const int ret = hts_itr_next(bgzf, iterator_.get(), &record, &state_);
  if (ret >= 0) return true;
  if (ret == -1) return false;
  if (state_.invalid_field != nullptr) {
    return platform::fail("invalid record: {} {}", state_.invalid_field, state_.invalid_value);
  }
  if (ret == -4) return platform::fail("invalid BAM record");
  return platform::fail(bgzf_failure(bgzf));
}

}  // namespace velkin

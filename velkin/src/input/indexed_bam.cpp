#include "velkin/src/input/indexed_bam.hpp"

#include <htslib/bgzf.h>

#include "platform/text/debug_quote.hpp"
#include "platform/text/utf8.hpp"
#include "velkin/src/input/bam_file.hpp"

namespace velkin {
namespace {

// Decompressed blocks a query reader keeps, at most 64 KiB each.
constexpr int kBlockCacheBytes = 1 << 20;

// The order key of reads without a reference (-1 as unsigned): they come after all others.
constexpr std::uint32_t kUnplacedKey = 0xFFFFFFFF;

// Records read on, at most, for a sign that the file is unsorted where the index does not match
// what was read: some milliseconds.
constexpr int kDisorderLookahead = 1 << 16;

}  // namespace

IndexedBam::IndexedBam(std::unique_ptr<htsFile, HtsFileCloser> file, const BaiIndex& index,
                       BamRecord record, BamRecord held, std::string shown)
    : file_(std::move(file)),
      index_(&index),
      record_(std::move(record)),
      held_(std::move(held)),
      shown_(std::move(shown)) {}

platform::Error IndexedBam::index_mismatch(std::string_view reason) const {
  return platform::Error(fmt::format(
      "index {}.bai does not match the BAM file {}: {}; re-index it with `samtools index`", shown_,
      shown_, reason));
}

platform::Result<IndexedBam> IndexedBam::open(const std::string& bam_path, const BaiIndex& index) {
  auto file = open_bam_file(bam_path);
  if (!file) return platform::fail(std::move(file.error()));
  auto record = new_bam_record();
  if (!record) return platform::fail(std::move(record.error()));
  auto held = new_bam_record();
  if (!held) return platform::fail(std::move(held.error()));
  hts_set_cache_size(file->get(), kBlockCacheBytes);
  return IndexedBam(std::move(*file), index, std::move(*record), std::move(*held),
                    platform::lossy_utf8(bam_path));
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

platform::Result<> IndexedBam::check_order(const bam1_t& record) {
  if (in_order(record.core.tid, record.core.pos)) [[likely]] {
    return {};
  }
  return out_of_order(record);
}

}  // namespace velkin

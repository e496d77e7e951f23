#include "velkin/src/count/count_chunk.hpp"

#include <algorithm>
#include <vector>

#include "velkin/src/count/dup_key.hpp"
#include "velkin/src/count/fragment.hpp"
#include "velkin/src/input/bam_input.hpp"

namespace velkin {
namespace {

// The per-bin counts of one chunk, kept in `counts` (zeroed here), and the record tests that feed
// them.
class ChunkCounter {
 public:
  ChunkCounter(const Chunk& chunk, const Cli& cli, const Blacklist& blacklist,
               std::vector<float>& counts)
      : chunk_(chunk), cli_(cli), blacklist_(blacklist), bin_size_(cli.bin_size), counts_(counts) {
    counts_.assign((std::uint64_t{chunk.end} - chunk.start + bin_size_ - 1) / bin_size_, 0.0f);
  }

  // Applies the record tests in order and counts the read's fragment when it passes them all.
  platform::Result<> add(const bam1_t& record, const ReferenceSpan& span);

  const std::vector<float>& counts() const { return counts_; }

 private:
  bool passes_filters(const bam1_core_t& core) const;
  void count(Fragment fragment);

  const Chunk& chunk_;
  const Cli& cli_;
  const Blacklist& blacklist_;
  const std::uint32_t bin_size_;
  std::vector<float>& counts_;
  SeenAtStart seen_at_start_;
};

// Tests 1 to 7: unmapped, mapping quality, include and exclude flags, template length, no start.
bool ChunkCounter::passes_filters(const bam1_core_t& core) const {
  if (core.flag & BAM_FUNMAP) return false;
  if (cli_.min_mapping_quality > 0) {
    // 255 means the quality is unknown: it cannot pass a minimum.
    const std::uint8_t quality = core.qual == 255 ? 0 : core.qual;
    if (quality < cli_.min_mapping_quality) return false;
  }
  const std::uint16_t flags = core.flag & 0xfff;
  if ((flags & cli_.sam_flag_include) != cli_.sam_flag_include) return false;
  if ((flags & cli_.sam_flag_exclude) != 0) return false;
  const std::uint32_t tlen = abs_tlen(static_cast<std::int32_t>(core.isize));
  if (tlen < cli_.min_fragment_length) return false;
  if (cli_.max_fragment_length != 0 && tlen > cli_.max_fragment_length) return false;
  return core.pos != -1;
}

platform::Result<> ChunkCounter::add(const bam1_t& record, const ReferenceSpan& span) {
  const bam1_core_t& core = record.core;
  if (!passes_filters(core)) return {};
  if (span.bad_op >= 0) return platform::fail("invalid CIGAR operation code: {}", span.bad_op);
  const auto start = static_cast<std::int32_t>(core.pos);
  const std::int32_t end = clamp_position(core.pos + std::max<std::int64_t>(span.length, 1));
  if (cli_.ignore_duplicates) {
    auto key = make_dup_key(core, static_cast<std::uint32_t>(start));
    if (!key) return platform::fail(std::move(key.error()));
    if (!seen_at_start_.insert(*key)) return {};
  }
  const auto tlen = static_cast<std::int32_t>(core.isize);
  auto fragment = fragment_interval(core.flag & 0xfff, start, end, tlen, core, cli_);
  if (!fragment) return platform::fail(std::move(fragment.error()));
  if (fragment->end <= fragment->start) return {};
  if (!blacklist_.empty() &&
      blacklist_overlaps(blacklist_, chunk_.chrom, static_cast<std::uint32_t>(fragment->start),
                         static_cast<std::uint32_t>(fragment->end))) {
    return {};
  }
  count(*fragment);
  return {};
}

// Adds 1 to every bin the fragment overlaps by at least one base, within the chunk.
void ChunkCounter::count(Fragment fragment) {
  const std::int64_t s = std::max<std::int64_t>(chunk_.start, fragment.start);
  const std::int64_t e = std::min<std::int64_t>(chunk_.end, fragment.end);
  if (e <= s) return;
  // Offsets within the chunk fit 32 bits; unsigned 32-bit division is the cheap one.
  const auto from = static_cast<std::uint32_t>(s - chunk_.start);
  const auto to = static_cast<std::uint32_t>(e - chunk_.start);
  // One division finds the first bin; the fragment's few bins follow by their start offsets.
  std::size_t i = from / bin_size_;
  for (std::uint64_t bin_start = std::uint64_t{i} * bin_size_; bin_start < to && i < counts_.size();
       bin_start += bin_size_, ++i) {
    counts_[i] += 1.0f;
  }
}

// The reader and the record buffer of the workspace, made when it has none yet.
platform::Result<> open_workspace(CountWorkspace& workspace, const CountShared& shared) {
  if (!workspace.bam) {
    auto bam = IndexedBam::open(shared.cli.bam, shared.index);
    if (!bam) return platform::fail(std::move(bam.error()));
    workspace.bam.emplace(std::move(*bam));
  }
  if (!workspace.record) {
    auto record = new_bam_record();
    if (!record) return platform::fail(std::move(record.error()));
    workspace.record = std::move(*record);
  }
  return {};
}

}  // namespace

QueryWindow query_window(const Chunk& chunk, const Cli& cli) {
  // Extension by a pair's template reaches MAX_PAIR_TLEN bases from a read, by the length as far
  // as that.
  const std::int64_t pad =
      cli.extend_reads ? std::max(*cli.extend_reads, MAX_PAIR_TLEN) : MIN_QUERY_PAD;
  return QueryWindow{
      .start = std::max<std::int64_t>(0, std::int64_t{chunk.start} - pad),
      .end = std::min<std::int64_t>(chunk.chrom_len, std::int64_t{chunk.end} + pad),
  };
}

platform::Result<std::span<const float>> count_chunk(const Chunk& chunk, const CountShared& shared,
                                                     CountWorkspace& workspace) {
  const Cli& cli = shared.cli;
  if (auto opened = open_workspace(workspace, shared); !opened) {
    return platform::fail(std::move(opened.error()));
  }
  IndexedBam& bam = *workspace.bam;
  const QueryWindow window = query_window(chunk, cli);
  ChunkCounter counter(chunk, cli, shared.blacklist, workspace.counts);

  auto query = RegionQuery::make(bam, static_cast<int>(chunk.tid), window.start,
                                 std::max<std::int64_t>(window.end, 1));
  if (!query) return std::span<const float>();

  bam1_t& record = *workspace.record;
  while (true) {
    auto more = query->next(record);
    if (!more) return platform::fail(std::move(more.error()));
    if (!*more) break;
    if (auto added = counter.add(record, query->span()); !added) {
      return platform::fail(std::move(added.error()));
    }
  }
  return std::span<const float>(counter.counts());
}

}  // namespace velkin

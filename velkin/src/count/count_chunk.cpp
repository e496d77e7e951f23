#include "velkin/src/count/count_chunk.hpp"

#include <algorithm>
#include <vector>

#include "velkin/src/count/dup_key.hpp"
#include "velkin/src/input/region_query.hpp"

namespace velkin {
namespace {

// Reads that lie this far outside a chunk are still examined without --extendReads; with it, as
// far as the extension or a pair's template (MAX_PAIR_TLEN) reaches, whichever is longer.
constexpr std::uint32_t kMinQueryPad = 1000;

// The records examined for a chunk: [start - pad, end + pad) within the reference.
struct QueryWindow {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

QueryWindow query_window(const Chunk& chunk, const FragmentShape& shape) {
  // Extension by a pair's template reaches MAX_PAIR_TLEN bases from a read, by the length as far
  // as that.
  const std::int64_t pad =
      shape.extend_reads ? std::max(*shape.extend_reads, MAX_PAIR_TLEN) : kMinQueryPad;
  return QueryWindow{
      .start = std::max<std::int64_t>(0, std::int64_t{chunk.start} - pad),
      .end = std::min<std::int64_t>(chunk.chrom_len, std::int64_t{chunk.end} + pad),
  };
}

// The per-bin counts of one chunk, kept in `counts` (zeroed here), and the record tests that feed
// them.
class ChunkCounter {
 public:
  ChunkCounter(const Chunk& chunk, const CountSettings& settings, const Blacklist& blacklist,
               std::vector<float>& counts)
      : chunk_(chunk),
        filters_(settings.filters),
        fragment_(settings.fragment),
        blacklist_(blacklist),
        bin_size_(settings.bin_size),
        counts_(counts) {
    counts_.assign((std::uint64_t{chunk.end} - chunk.start + bin_size_ - 1) / bin_size_, 0.0f);
  }

  // Applies the record tests in order and counts the read's fragment when it passes them all.
  platform::Result<> add(const AlignedRead& read);

  const std::vector<float>& counts() const { return counts_; }

 private:
  bool passes_filters(const AlignedRead& read) const;
  void count(Fragment fragment);

  const Chunk& chunk_;
  const ReadFilters& filters_;
  const FragmentShape& fragment_;
  const Blacklist& blacklist_;
  const std::uint32_t bin_size_;
  std::vector<float>& counts_;
  SeenAtStart seen_at_start_;
};

// Tests 1 to 7: unmapped, mapping quality, include and exclude flags, template length, no start.
bool ChunkCounter::passes_filters(const AlignedRead& read) const {
  if (read.flag & sam_flag::unmapped) return false;
  if (filters_.min_mapping_quality > 0) {
    // 255 means the quality is unknown: it cannot pass a minimum.
    const std::uint8_t quality = read.mapping_quality == 255 ? 0 : read.mapping_quality;
    if (quality < filters_.min_mapping_quality) return false;
  }
  const std::uint16_t flags = read.flag & 0xfff;
  if ((flags & filters_.sam_flag_include) != filters_.sam_flag_include) return false;
  if ((flags & filters_.sam_flag_exclude) != 0) return false;
  const std::uint32_t tlen = abs_tlen(read.tlen);
  if (tlen < filters_.min_fragment_length) return false;
  if (filters_.max_fragment_length != 0 && tlen > filters_.max_fragment_length) return false;
  return read.pos != -1;
}

platform::Result<> ChunkCounter::add(const AlignedRead& read) {
  if (!passes_filters(read)) return {};
  if (read.bad_cigar_op >= 0) {
    return platform::fail("invalid CIGAR operation code: {}", read.bad_cigar_op);
  }
  if (filters_.ignore_duplicates) {
    auto key = make_dup_key(read);
    if (!key) return platform::fail(std::move(key.error()));
    if (!seen_at_start_.insert(*key)) return {};
  }
  auto fragment = fragment_interval(read, fragment_);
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

}  // namespace

platform::Result<std::span<const float>> count_chunk(const Chunk& chunk, const CountShared& shared,
                                                     CountWorkspace& workspace) {
  if (!workspace.bam) {
    auto bam = IndexedBam::open(shared.bam_path, shared.index);
    if (!bam) return platform::fail(std::move(bam.error()));
    workspace.bam.emplace(std::move(*bam));
  }
  const CountSettings& settings = shared.settings;
  const QueryWindow window = query_window(chunk, settings.fragment);
  ChunkCounter counter(chunk, settings, shared.blacklist, workspace.counts);

  auto query = RegionQuery::make(*workspace.bam, static_cast<int>(chunk.tid), window.start,
                                 std::max<std::int64_t>(window.end, 1));
  if (!query) return std::span<const float>();

  AlignedRead read;
  while (true) {
    auto more = query->next(read);
    if (!more) return platform::fail(std::move(more.error()));
    if (!*more) break;
    if (auto added = counter.add(read); !added) return platform::fail(std::move(added.error()));
  }
  return std::span<const float>(counter.counts());
}

}  // namespace velkin

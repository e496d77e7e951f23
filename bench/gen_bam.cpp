// Writes a deterministic, coordinate-sorted BAM of paired reads and its BAI index, for timing
// velkin against plain BAM decoding.
//
// Usage: gen_bam OUT.bam [PAIRS] [THREADS]
//   PAIRS    read pairs to write (default 10,000,000, i.e. 20 million reads)
//   THREADS  BGZF compression threads (default: all processors)
//
// Every pair is a fragment of normally distributed length (mean 250) over one of six references
// (about 250 Mbp in all). Fragment starts are drawn in increasing order per reference; the reverse
// mate of each fragment waits in a min-heap until the stream reaches its position, so the file is
// written in coordinate order without any sort. The mix: ~4% PCR duplicates (flag 1024), mapping
// qualities 60 / 0 / 255 / others, spliced (N) and soft-clipped (S) reads, a few pairs with an
// unmapped mate, secondary and QC-failed records.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <queue>
#include <string>
#include <vector>

#include "bam_writing.hpp"

namespace {

using bench::kReadLen;

struct Reference {
  const char* name;
  std::uint32_t length;
};

constexpr Reference kReferences[] = {
    {"chr1", 80'000'000}, {"chr2", 60'000'000}, {"chr3", 50'000'000},
    {"chr4", 40'000'000}, {"chrX", 20'000'000}, {"chrM", 16'569},
};

struct CigarShape {
  std::vector<std::uint32_t> ops;
  std::int64_t ref_len;
};

// One record's fields, enough to build it with bam_set1.
struct Pending {
  std::int64_t pos;
  std::uint64_t serial;  // tie-break so that equal positions keep generation order
  std::uint64_t pair;
  std::uint16_t flag;
  std::uint8_t mapq;
  std::int64_t mate_pos;
  std::int64_t tlen;
  std::uint8_t shape;
  bool operator>(const Pending& other) const {
    return pos != other.pos ? pos > other.pos : serial > other.serial;
  }
};

class Generator {
 public:
  explicit Generator(bench::BamWriter& out) : out_(out), random_(20240611) {
    shapes_ = {
        {{bam_cigar_gen(kReadLen, BAM_CMATCH)}, kReadLen},
        {{bam_cigar_gen(40, BAM_CMATCH), bam_cigar_gen(500, BAM_CREF_SKIP),
          bam_cigar_gen(60, BAM_CMATCH)},
         kReadLen + 500},
        {{bam_cigar_gen(5, BAM_CSOFT_CLIP), bam_cigar_gen(95, BAM_CMATCH)}, 95},
        {{bam_cigar_gen(90, BAM_CMATCH), bam_cigar_gen(10, BAM_CSOFT_CLIP)}, 90},
        {{bam_cigar_gen(30, BAM_CMATCH), bam_cigar_gen(2000, BAM_CREF_SKIP),
          bam_cigar_gen(70, BAM_CMATCH)},
         kReadLen + 2000},
    };
  }
  bool run(std::uint64_t pairs) {
    std::uint64_t genome = 0;
    for (const auto& r : kReferences) genome += r.length;
    for (int tid = 0; tid < static_cast<int>(std::size(kReferences)); ++tid) {
      const auto& ref = kReferences[tid];
      const std::uint64_t share = pairs * ref.length / genome;
      if (!reference(tid, ref.length, share)) return false;
    }
    return true;
  }

 private:
  std::uint8_t pick_shape() {
    const std::uint32_t r = random_.below(1000);
    if (r < 20) return 1;  // spliced
    if (r < 30) return 4;  // long splice
    if (r < 60) return 2;  // clipped left
    if (r < 90) return 3;  // clipped right
    return 0;
  }
  std::uint8_t pick_mapq() {
    const std::uint32_t r = random_.below(100);
    if (r < 80) return 60;
    if (r < 88) return 0;
    if (r < 91) return 255;
    return static_cast<std::uint8_t>(1 + random_.below(59));
  }

  bool reference(int tid, std::uint32_t length, std::uint64_t pairs) {
    if (pairs == 0) return true;
    // Slightly denser than length / pairs so that the count is reached before the end.
    const double gap = static_cast<double>(length) / (static_cast<double>(pairs) * 1.02);
    double at = 0;
    std::uint64_t made = 0;
    while (made < pairs) {
      at += random_.exponential(gap);
      const std::int64_t start = static_cast<std::int64_t>(at);
      if (start + 2 * kReadLen + 3000 >= length) break;
      const int copies = random_.below(100) < 4 ? 2 : 1;  // PCR duplicates share the fragment
      const auto frag =
          static_cast<std::int64_t>(std::clamp(random_.normal(250.0, 50.0), 120.0, 1000.0));
      const std::uint8_t shape1 = pick_shape();
      const std::uint8_t shape2 = pick_shape();
      const std::uint8_t mapq = pick_mapq();
      for (int copy = 0; copy < copies && made < pairs; ++copy, ++made) {
        if (!emit_pair(tid, start, frag, shape1, shape2, mapq, copy > 0)) return false;
      }
    }
    return flush_mates(tid, INT64_MAX);
  }

  bool emit_pair(int tid, std::int64_t start, std::int64_t frag, std::uint8_t shape1,
                 std::uint8_t shape2, std::uint8_t mapq, bool duplicate) {
    const std::uint64_t pair = next_pair_++;
    const std::int64_t mate_pos = start + std::max<std::int64_t>(frag - kReadLen, 0);
    const std::int64_t end2 = mate_pos + shapes_[shape2].ref_len;
    const std::int64_t tlen = std::max(end2, start + shapes_[shape1].ref_len) - start;
    std::uint16_t common = BAM_FPAIRED | (duplicate ? BAM_FDUP : 0);
    const std::uint32_t odd = random_.below(1000);
    if (odd < 5) common |= BAM_FQCFAIL;
    const bool mate_unmapped = odd >= 5 && odd < 15;
    Pending first{start, serial_++, pair, 0, mapq, mate_pos, tlen, shape1};
    Pending second{mate_pos, serial_++, pair, 0, mapq, start, -tlen, shape2};
    if (mate_unmapped) {
      // The unmapped mate sits at its partner's position, as aligners place it.
      first.flag = common | BAM_FREAD1 | BAM_FMUNMAP;
      first.mate_pos = start;
      first.tlen = 0;
      second = {
          start, serial_++, pair, static_cast<std::uint16_t>(common | BAM_FREAD2 | BAM_FUNMAP),
          0,     start,     0,    0};
    } else {
      common |= BAM_FPROPER_PAIR;
      first.flag = common | BAM_FREAD1 | BAM_FMREVERSE;
      second.flag = common | BAM_FREAD2 | BAM_FREVERSE;
      if (odd >= 15 && odd < 25) first.flag |= BAM_FSECONDARY;
    }
    if (!flush_mates(tid, start)) return false;
    if (!write(tid, first)) return false;
    mates_.push(second);
    return true;
  }

  // Writes the waiting mates that come at or before `pos`.
  bool flush_mates(int tid, std::int64_t pos) {
    while (!mates_.empty() && mates_.top().pos <= pos) {
      if (!write(tid, mates_.top())) return false;
      mates_.pop();
    }
    return true;
  }

  bool write(int tid, const Pending& p) {
    char name[32];
    const int name_len =
        std::snprintf(name, sizeof name, "p%llu", static_cast<unsigned long long>(p.pair));
    bases_.fill(random_);
    const bool unmapped = p.flag & BAM_FUNMAP;
    return out_.write({.name = std::string_view(name, static_cast<std::size_t>(name_len)),
                       .flag = p.flag,
                       .tid = tid,
                       .pos = p.pos,
                       .mapq = p.mapq,
                       .cigar = unmapped ? std::span<const std::uint32_t>()
                                         : std::span<const std::uint32_t>(shapes_[p.shape].ops),
                       .mate_tid = tid,
                       .mate_pos = p.mate_pos,
                       .tlen = p.tlen,
                       .bases = &bases_});
  }

  bench::BamWriter& out_;
  bench::Random random_;
  std::vector<CigarShape> shapes_;
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> mates_;
  std::uint64_t next_pair_ = 0;
  std::uint64_t serial_ = 0;
  bench::ReadBases bases_;
};

std::string header_text() {
  std::string text = "@HD\tVN:1.6\tSO:coordinate\n";
  for (const auto& r : kReferences) {
    text += "@SQ\tSN:" + std::string(r.name) + "\tLN:" + std::to_string(r.length) + "\n";
  }
  text += "@PG\tID:gen_bam\tPN:gen_bam\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.bam [PAIRS] [THREADS]\n", argv[0]);
    return 2;
  }
  const std::uint64_t pairs = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10'000'000;
  bench::BamWriter out(argv[1], header_text(),
                       bench::compression_threads(argc > 3 ? argv[3] : nullptr));
  bool ok = out.ok();
  if (ok) {
    Generator generator(out);
    ok = generator.run(pairs);
  }
  return out.close() && ok ? 0 : 1;
}

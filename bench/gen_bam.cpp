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
#include <htslib/hts.h>
#include <htslib/sam.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kReadLen = 100;

struct Reference {
  const char* name;
  std::uint32_t length;
};

constexpr Reference kReferences[] = {
    {"chr1", 80'000'000}, {"chr2", 60'000'000}, {"chr3", 50'000'000},
    {"chr4", 40'000'000}, {"chrX", 20'000'000}, {"chrM", 16'569},
};

// xoshiro256** with a fixed seed: the same file on every machine and run.
class Random {
 public:
  explicit Random(std::uint64_t seed) {
    for (auto& s : state_) {
      seed += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      s = z ^ (z >> 31);
    }
  }
  std::uint64_t next() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>((next() >> 32) * n >> 32);
  }
  double normal(double mean, double sd) {
    // Box-Muller; one value per call is plenty here.
    const double u1 = std::max(uniform(), 1e-300);
    const double u2 = uniform();
    return mean + sd * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }
  double exponential(double mean) { return -mean * std::log(std::max(uniform(), 1e-300)); }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t state_[4];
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
  Generator(samFile* out, sam_hdr_t* header) : out_(out), header_(header), random_(20240611) {
    record_ = bam_init1();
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
  ~Generator() { bam_destroy1(record_); }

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
    fill_sequence();
    const bool unmapped = p.flag & BAM_FUNMAP;
    const CigarShape& shape = shapes_[p.shape];
    const int rc =
        bam_set1(record_, static_cast<std::size_t>(name_len), name, p.flag, tid, p.pos, p.mapq,
                 unmapped ? 0 : shape.ops.size(), unmapped ? nullptr : shape.ops.data(), tid,
                 p.mate_pos, p.tlen, kReadLen, seq_, qual_, 0);
    if (rc < 0) {
      std::fprintf(stderr, "bam_set1 failed\n");
      return false;
    }
    if (sam_write1(out_, header_, record_) < 0) {
      std::fprintf(stderr, "writing a record failed\n");
      return false;
    }
    return true;
  }

  // Random bases; qualities in runs, as sequencers tend to give them, so that the file
  // compresses about as well as real data.
  void fill_sequence() {
    static constexpr char kBases[] = "ACGT";
    std::uint64_t bits = 0;
    for (int i = 0; i < kReadLen; ++i) {
      if (i % 32 == 0) bits = random_.next();
      seq_[i] = kBases[bits & 3];
      bits >>= 2;
    }
    char q = static_cast<char>(30 + random_.below(11));
    for (int i = 0; i < kReadLen; ++i) {
      const std::uint64_t r = random_.next();
      if ((r & 7) == 0) q = static_cast<char>(2 + (r >> 8) % 40);
      qual_[i] = q;
    }
  }

  samFile* out_;
  sam_hdr_t* header_;
  bam1_t* record_;
  Random random_;
  std::vector<CigarShape> shapes_;
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> mates_;
  std::uint64_t next_pair_ = 0;
  std::uint64_t serial_ = 0;
  char seq_[kReadLen];
  char qual_[kReadLen];
};

sam_hdr_t* make_header() {
  std::string text = "@HD\tVN:1.6\tSO:coordinate\n";
  for (const auto& r : kReferences) {
    text += "@SQ\tSN:" + std::string(r.name) + "\tLN:" + std::to_string(r.length) + "\n";
  }
  text += "@PG\tID:gen_bam\tPN:gen_bam\n";
  return sam_hdr_parse(text.size(), text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.bam [PAIRS] [THREADS]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const std::uint64_t pairs = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10'000'000;
  const int threads =
      argc > 3 ? std::atoi(argv[3]) : static_cast<int>(std::thread::hardware_concurrency());

  samFile* out = sam_open(path.c_str(), "wb");
  if (!out) {
    std::perror(path.c_str());
    return 1;
  }
  if (threads > 1) hts_set_threads(out, threads);
  sam_hdr_t* header = make_header();
  bool ok = header && sam_hdr_write(out, header) >= 0;
  if (ok) {
    Generator generator(out, header);
    ok = generator.run(pairs);
  }
  if (sam_close(out) < 0) ok = false;
  sam_hdr_destroy(header);
  if (!ok) {
    std::fprintf(stderr, "writing %s failed\n", path.c_str());
    return 1;
  }
  if (sam_index_build3(path.c_str(), nullptr, 0, std::max(threads, 1)) < 0) {
    std::fprintf(stderr, "indexing %s failed\n", path.c_str());
    return 1;
  }
  return 0;
}

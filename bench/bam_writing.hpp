// What the BAM generators of the benchmarks share: a seeded random source, read bases and
// qualities that compress about as well as real data, and a coordinate-sorted BAM file written
// with its BAI index.
#pragma once

#include <htslib/hts.h>
#include <htslib/sam.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <thread>

namespace bench {

inline constexpr int kReadLen = 100;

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

// Random bases of one read, and qualities in runs, as sequencers tend to give them.
struct ReadBases {
  char seq[kReadLen];
  char qual[kReadLen];

  void fill(Random& random) {
    static constexpr char kBases[] = "ACGT";
    std::uint64_t bits = 0;
    for (int i = 0; i < kReadLen; ++i) {
      if (i % 32 == 0) bits = random.next();
      seq[i] = kBases[bits & 3];
      bits >>= 2;
    }
    char q = static_cast<char>(30 + random.below(11));
    for (int i = 0; i < kReadLen; ++i) {
      const std::uint64_t r = random.next();
      if ((r & 7) == 0) q = static_cast<char>(2 + (r >> 8) % 40);
      qual[i] = q;
    }
  }
};

// The BGZF compression threads of a generator: its optional argument, else every processor.
inline int compression_threads(const char* arg) {
  return arg != nullptr ? std::atoi(arg) : static_cast<int>(std::thread::hardware_concurrency());
}

// A BAM file being written: the header first, records in coordinate order, then close() writes
// the BAI index. Every failure is printed on standard error.
class BamWriter {
 public:
  BamWriter(const std::string& path, const std::string& header_text, int threads)
      : path_(path), threads_(std::max(threads, 1)) {
    out_ = sam_open(path.c_str(), "wb");
    if (out_ == nullptr) {
      std::perror(path.c_str());
      return;
    }
    if (threads_ > 1) hts_set_threads(out_, threads_);
    header_ = sam_hdr_parse(header_text.size(), header_text.c_str());
    record_ = bam_init1();
    ok_ = header_ != nullptr && record_ != nullptr && sam_hdr_write(out_, header_) >= 0;
    if (!ok_) std::fprintf(stderr, "writing the header of %s failed\n", path.c_str());
  }
  BamWriter(const BamWriter&) = delete;
  BamWriter& operator=(const BamWriter&) = delete;
  ~BamWriter() {
    if (out_ != nullptr) sam_close(out_);
    sam_hdr_destroy(header_);
    bam_destroy1(record_);
  }

  bool ok() const { return ok_; }

  struct Record {
    std::string_view name;
    std::uint16_t flag;
    int tid;
    std::int64_t pos;
    std::uint8_t mapq;
    std::span<const std::uint32_t> cigar;  // empty for an unmapped read
    int mate_tid;
    std::int64_t mate_pos;
    std::int64_t tlen;
    const ReadBases* bases;  // nullptr: SEQ and QUAL are '*'
  };

  bool write(const Record& r) {
    const int rc = bam_set1(record_, r.name.size(), r.name.data(), r.flag, r.tid, r.pos, r.mapq,
                            r.cigar.size(), r.cigar.empty() ? nullptr : r.cigar.data(), r.mate_tid,
                            r.mate_pos, r.tlen, r.bases ? kReadLen : 0,
                            r.bases ? r.bases->seq : nullptr, r.bases ? r.bases->qual : nullptr, 0);
    if (rc < 0 || sam_write1(out_, header_, record_) < 0) {
      std::fprintf(stderr, "writing a record of %s failed\n", path_.c_str());
      ok_ = false;
    }
    return ok_;
  }

  // Closes the file and writes its index; false after any failure.
  bool close() {
    if (out_ == nullptr) return false;
    const int closed = sam_close(out_);
    out_ = nullptr;
    if (!ok_ || closed < 0) {
      std::fprintf(stderr, "writing %s failed\n", path_.c_str());
      return false;
    }
    if (sam_index_build3(path_.c_str(), nullptr, 0, threads_) < 0) {
      std::fprintf(stderr, "indexing %s failed\n", path_.c_str());
      return false;
    }
    return true;
  }

 private:
  std::string path_;
  int threads_;
  samFile* out_ = nullptr;
  sam_hdr_t* header_ = nullptr;
  bam1_t* record_ = nullptr;
  bool ok_ = false;
};

}  // namespace bench

// Writes a BAM of single-end reads that all start at one position, and its BAI index, for timing
// velkin's --ignoreDuplicates check on one large pile of distinct keys.
//
// Usage: gen_dup_bam OUT.bam hostile|ordinary [READS] [SEED] [THREADS]
//   hostile   template lengths chosen so that the keys share a few neighbouring slots of the
//             table of earlier builds, which hashed keys with a fixed function
//   ordinary  template lengths drawn uniformly from the same range
//   READS     reads to write (default 200,000)
//   SEED      seed of the lengths, the strands and where the search starts (default 1)
//   THREADS   BGZF compression threads (default: all processors)
//
// Every read is 100 bases at position 1000 of a 100 kb reference, without bases or qualities, so
// that decoding costs little beside the check. A read's key is its start, its far end (start plus
// template length), its mate reference (-1 here) and its strand; no two keys are equal in the
// hostile file and hardly any in the ordinary one, so the table grows to the same size in both.
//
// The fixed hash was h = ((start * K ^ far_end) * K ^ mate) * K ^ reverse, with slot
// (h ^ h >> 29) & mask. The hostile search tries far ends in turn, from a seeded place, and keeps
// those whose slot in the table the reads grow it to lies in one aligned window of 64 slots, for
// both strands (the strand only flips the lowest bit of the slot). The slot in a smaller table is
// the low bits of that slot, so the keys crowd one window of every size the table passes through,
// and linear probing walks the whole pile on each insert.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bam_writing.hpp"

namespace {

using bench::kReadLen;

constexpr std::int64_t kStart = 1000;
constexpr std::uint32_t kLength = 100'000;
// Template lengths run from 1 to this, so that the far end stays a positive 32-bit position.
constexpr std::uint32_t kMaxTlen = INT32_MAX - kStart;
constexpr int kWindowBits = 6;

// The slot the fixed hash gave a single-end read of the pile in a table of 2^bits slots.
std::uint64_t fixed_hash_slot(std::uint32_t far_end, std::uint8_t reverse, int bits) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = std::uint64_t{kStart} * k ^ far_end;
  h = h * k ^ static_cast<std::uint32_t>(-1);  // no mate reference
  h = h * k ^ reverse;
  return (h ^ (h >> 29)) & ((std::uint64_t{1} << bits) - 1);
}

// The size (as a power of two) of the table after `reads` distinct keys: it doubles from 16 slots
// whenever it would become more than half full.
int table_bits(std::uint64_t reads) {
  int bits = 4;
  while ((std::uint64_t{1} << bits) < 2 * reads) ++bits;
  return bits;
}

class PileWriter {
 public:
  explicit PileWriter(bench::BamWriter& out) : out_(out) {}

  bool write(std::uint32_t tlen, bool reverse) {
    char name[32];
    const int name_len =
        std::snprintf(name, sizeof name, "r%llu", static_cast<unsigned long long>(serial_++));
    return out_.write({.name = std::string_view(name, static_cast<std::size_t>(name_len)),
                       .flag = static_cast<std::uint16_t>(reverse ? BAM_FREVERSE : 0),
                       .tid = 0,
                       .pos = kStart,
                       .mapq = 60,
                       .cigar = cigar_,
                       .mate_tid = -1,
                       .mate_pos = -1,
                       .tlen = tlen,
                       .bases = nullptr});
  }

 private:
  bench::BamWriter& out_;
  const std::uint32_t cigar_[1] = {bam_cigar_gen(kReadLen, BAM_CMATCH)};
  std::uint64_t serial_ = 0;
};

bool write_hostile(bench::BamWriter& out, std::uint64_t reads, bench::Random& random) {
  PileWriter pile(out);
  const int bits = table_bits(reads);
  const std::uint32_t first = 1 + random.below(kMaxTlen);
  const std::uint64_t window = fixed_hash_slot(kStart + first, 0, bits) >> kWindowBits;
  std::uint64_t written = 0;
  std::uint32_t tlen = first;
  for (std::uint32_t tried = 0; tried < kMaxTlen && written < reads; ++tried) {
    if (fixed_hash_slot(kStart + tlen, 0, bits) >> kWindowBits == window) {
      for (const bool reverse : {false, true}) {
        if (written == reads) break;
        if (!pile.write(tlen, reverse)) return false;
        ++written;
      }
    }
    tlen = tlen == kMaxTlen ? 1 : tlen + 1;
  }
  if (written < reads) {
    std::fprintf(stderr, "only %llu keys share the window; ask for fewer reads\n",
                 static_cast<unsigned long long>(written));
    return false;
  }
  return true;
}

bool write_ordinary(bench::BamWriter& out, std::uint64_t reads, bench::Random& random) {
  PileWriter pile(out);
  for (std::uint64_t i = 0; i < reads; ++i) {
    if (!pile.write(1 + random.below(kMaxTlen), random.below(2) != 0)) return false;
  }
  return true;
}

std::string header_text() {
  return "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:" + std::to_string(kLength) +
         "\n@PG\tID:gen_dup_bam\tPN:gen_dup_bam\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view kind = argc > 2 ? argv[2] : "";
  if (kind != "hostile" && kind != "ordinary") {
    std::fprintf(stderr, "usage: %s OUT.bam hostile|ordinary [READS] [SEED] [THREADS]\n", argv[0]);
    return 2;
  }
  const std::uint64_t reads = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 200'000;
  const std::uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
  bench::BamWriter out(argv[1], header_text(),
                       bench::compression_threads(argc > 5 ? argv[5] : nullptr));
  bench::Random random(seed);
  bool ok = out.ok();
  if (ok) {
    ok = kind == "hostile" ? write_hostile(out, reads, random) : write_ordinary(out, reads, random);
  }
  return out.close() && ok ? 0 : 1;
}

// Writes a deterministic, coordinate-sorted BAM of single-end reads over many references of one
// length, and its BAI index, for timing velkin on assemblies of many scaffolds against the same
// reads over a few long references.
//
// Usage: gen_refs_bam OUT.bam REFS LENGTH [READS] [SEED] [THREADS]
//   REFS     references, named scaffold_1 .. scaffold_REFS in the header
//   LENGTH   bases of every reference (at least 101)
//   READS    single-end reads of 100 bases (default 1,000,000)
//   SEED     seed of the positions and bases (default 1)
//   THREADS  BGZF compression threads (default: all processors)
//
// The reads are spread evenly: every reference gets READS / REFS of them (the first READS % REFS
// one more), at uniformly drawn positions, on either strand, all with mapping quality 60 and
// without bases or qualities (SEQ and QUAL '*'), so that decoding costs little beside the work
// per reference.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bam_writing.hpp"

namespace {

using bench::kReadLen;

std::string header_text(std::uint64_t refs, std::uint64_t length) {
  std::string text = "@HD\tVN:1.6\tSO:coordinate\n";
  for (std::uint64_t i = 1; i <= refs; ++i) {
    text += "@SQ\tSN:scaffold_" + std::to_string(i) + "\tLN:" + std::to_string(length) + "\n";
  }
  text += "@PG\tID:gen_refs_bam\tPN:gen_refs_bam\n";
  return text;
}

bool write_reads(bench::BamWriter& out, std::uint64_t refs, std::uint32_t length,
                 std::uint64_t reads, std::uint64_t seed) {
  bench::Random random(seed);
  const std::uint32_t cigar[] = {bam_cigar_gen(kReadLen, BAM_CMATCH)};
  std::vector<std::uint32_t> starts;
  std::uint64_t serial = 0;
  for (std::uint64_t tid = 0; tid < refs; ++tid) {
    const std::uint64_t count = reads / refs + (tid < reads % refs ? 1 : 0);
    starts.clear();
    for (std::uint64_t i = 0; i < count; ++i) starts.push_back(random.below(length - kReadLen + 1));
    std::sort(starts.begin(), starts.end());
    for (const std::uint32_t start : starts) {
      char name[32];
      const int name_len =
          std::snprintf(name, sizeof name, "r%llu", static_cast<unsigned long long>(serial++));
      const bool ok =
          out.write({.name = std::string_view(name, static_cast<std::size_t>(name_len)),
                     .flag = static_cast<std::uint16_t>(random.below(2) ? BAM_FREVERSE : 0),
                     .tid = static_cast<int>(tid),
                     .pos = start,
                     .mapq = 60,
                     .cigar = cigar,
                     .mate_tid = -1,
                     .mate_pos = -1,
                     .tlen = 0,
                     .bases = nullptr});
      if (!ok) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s OUT.bam REFS LENGTH [READS] [SEED] [THREADS]\n", argv[0]);
    return 2;
  }
  const std::uint64_t refs = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t length = std::strtoull(argv[3], nullptr, 10);
  const std::uint64_t reads = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1'000'000;
  const std::uint64_t seed = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1;
  if (refs == 0 || refs > INT32_MAX || length <= kReadLen || length > INT32_MAX) {
    std::fprintf(stderr, "REFS must be 1 to 2^31-1, LENGTH %d to 2^31-1\n", kReadLen + 1);
    return 2;
  }
  bench::BamWriter out(argv[1], header_text(refs, length),
                       bench::compression_threads(argc > 6 ? argv[6] : nullptr));
  const bool ok =
      out.ok() && write_reads(out, refs, static_cast<std::uint32_t>(length), reads, seed);
  return out.close() && ok ? 0 : 1;
}

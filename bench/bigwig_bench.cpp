// Timing of our bigWig writer and reader, for bigwig_bench.py.
//   bigwig_bench shape CHROMS LENGTH DIR       writes DIR/sizes.txt and DIR/track.bedGraph: the
//                                              coverage of 1,000,000 seeded 100-base reads spread
//                                              evenly over CHROMS chromosomes of LENGTH bases, in
//                                              50-base bins, runs of equal counts merged; the same
//                                              data cut into many short or few long chromosomes
//   bigwig_bench write SIZES BEDGRAPH OUT.bw [THREADS]
//                                              converts a bedGraph file on a pool of THREADS
//                                              threads (default 3, as velkin's writer); prints
//                                              the seconds
//   bigwig_bench read BW REGIONS               reads the values of every region (chrom start end
//                                              lines) one query at a time; prints the seconds of
//                                              the query loop, a checksum of the values (from an
//                                              untimed second pass) and the failed queries
#include <fcntl.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/bigwig/reader.hpp"
#include "platform/bigwig/writer.hpp"
#include "platform/fs/line_reader.hpp"
#include "platform/fs/unique_fd.hpp"
#include "platform/pool/thread_pool.hpp"

namespace bw = platform::bigwig;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr std::uint64_t kShapeReads = 1'000'000;
constexpr std::uint32_t kShapeReadLength = 100;
constexpr std::uint32_t kShapeBin = 50;

int shape_mode(std::uint64_t chroms, std::uint32_t length, const std::string& dir) {
  if (chroms == 0 || length <= kShapeReadLength) return std::fprintf(stderr, "bad shape\n"), 2;
  std::FILE* sizes = std::fopen((dir + "/sizes.txt").c_str(), "w");
  std::FILE* track = std::fopen((dir + "/track.bedGraph").c_str(), "w");
  if (!sizes || !track) return std::perror(dir.c_str()), 1;
  std::mt19937_64 rng(11);
  const std::uint32_t bins = (length + kShapeBin - 1) / kShapeBin;
  std::vector<std::uint32_t> counts(bins);
  for (std::uint64_t c = 0; c < chroms; ++c) {
    // Zero-padded numbers: byte order of the names is the order written.
    const std::string name = fmt::format("scaffold_{:07}", c);
    fmt::print(sizes, "{}\t{}\n", name, length);
    std::fill(counts.begin(), counts.end(), 0);
    const std::uint64_t reads = kShapeReads * (c + 1) / chroms - kShapeReads * c / chroms;
    for (std::uint64_t r = 0; r < reads; ++r) {
      const auto start = static_cast<std::uint32_t>(rng() % (length - kShapeReadLength));
      const std::uint32_t end = start + kShapeReadLength;
      for (std::uint32_t b = start / kShapeBin; b * kShapeBin < end; ++b) ++counts[b];
    }
    for (std::uint32_t b = 0; b < bins;) {
      std::uint32_t e = b + 1;
      while (e < bins && counts[e] == counts[b]) ++e;
      fmt::print(track, "{}\t{}\t{}\t{}\n", name, b * kShapeBin, std::min(e * kShapeBin, length),
                 counts[b] * 0.0371f);
      b = e;
    }
  }
  const bool closed = std::fclose(sizes) == 0;
  return std::fclose(track) == 0 && closed ? 0 : 1;
}

int write_mode(const char* sizes_path, const char* bedgraph, const char* out, std::size_t threads) {
  const auto start = std::chrono::steady_clock::now();
  bw::ChromSizes sizes;
  std::ifstream in(sizes_path);
  std::string name;
  std::uint32_t length;
  while (in >> name >> length) sizes[name] = length;
  auto lines = platform::LineReader::open(bedgraph);
  if (!lines) return std::fprintf(stderr, "%s\n", lines.error().message().c_str()), 1;
  const platform::UniqueFd file(::open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) return std::perror(out), 1;
  auto pool = platform::ThreadPool::create(threads);
  if (!pool) return 1;
  bw::LineReaderSource source(*lines);
  auto result = bw::Writer(file.get(), {}).write(sizes, source, *pool);
  if (!result) return std::fprintf(stderr, "%s\n", result.error().debug().c_str()), 1;
  std::printf("%.3f\n", seconds_since(start));
  return 0;
}

struct Region {
  std::string chrom;
  std::uint32_t start, end;
};

int read_mode(const char* path, const char* regions_path) {
  std::vector<Region> regions;
  std::ifstream in(regions_path);
  Region r;
  while (in >> r.chrom >> r.start >> r.end) regions.push_back(r);
  auto reader = bw::Reader::open(path);
  if (!reader) return std::fprintf(stderr, "%s\n", reader.error().error.message().c_str()), 1;
  std::vector<float> values;
  std::size_t failed = 0;
  // The timed loop only queries; the checksum is a second, untimed pass.
  const auto start = std::chrono::steady_clock::now();
  for (const Region& region : regions) {
    values.resize(region.end - region.start);
    if (!reader->values(region.chrom, region.start, region.end, values)) ++failed;
  }
  const double elapsed = seconds_since(start);
  double checksum = 0.0;
  for (const Region& region : regions) {
    values.resize(region.end - region.start);
    if (!reader->values(region.chrom, region.start, region.end, values)) continue;
    for (float v : values) {
      if (!std::isnan(v)) checksum += v;
    }
  }
  std::printf("%.3f %.6f %zu\n", elapsed, checksum, failed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "shape" && argc == 5) {
    return shape_mode(std::stoull(argv[2]), static_cast<std::uint32_t>(std::stoul(argv[3])),
                      argv[4]);
  }
  if (mode == "write" && (argc == 5 || argc == 6)) {
    return write_mode(argv[2], argv[3], argv[4], argc == 6 ? std::stoul(argv[5]) : 3);
  }
  if (mode == "read" && argc == 4) return read_mode(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: bigwig_bench shape CHROMS LENGTH DIR | write SIZES BEDGRAPH OUT.bw "
               "[THREADS] | read BW REGIONS\n");
  return 2;
}

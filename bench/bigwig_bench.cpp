// Timing of our bigWig writer and reader, for bigwig_bench.py.
//   bigwig_bench write SIZES BEDGRAPH OUT.bw   converts a bedGraph file; prints the seconds
//   bigwig_bench read BW REGIONS               reads the values of every region (chrom start end
//                                              lines) one query at a time; prints the seconds of
//                                              the query loop, a checksum of the values (from an
//                                              untimed second pass) and the failed queries
#include <fcntl.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bigwig/reader.hpp"
#include "platform/bigwig/writer.hpp"
#include "platform/fs/unique_fd.hpp"
#include "platform/runtime/task_runtime.hpp"
#include "platform/text/line_reader.hpp"

namespace bw = platform::bigwig;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int write_mode(const char* sizes_path, const char* bedgraph, const char* out) {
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
  auto runtime = platform::TaskRuntime::create(2);
  if (!runtime) return 1;
  bw::LineReaderSource source(*lines);
  auto result = bw::Writer(file.get(), {}).write(sizes, source, std::move(*runtime));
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
  if (!reader) return std::fprintf(stderr, "%s\n", reader.error().message().c_str()), 1;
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
  if (mode == "write" && argc == 5) return write_mode(argv[2], argv[3], argv[4]);
  if (mode == "read" && argc == 4) return read_mode(argv[2], argv[3]);
  std::fprintf(stderr, "usage: bigwig_bench write SIZES BEDGRAPH OUT.bw | read BW REGIONS\n");
  return 2;
}

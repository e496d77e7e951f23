// Times the three matrix outputs (gzipped matrix, plain-text matrix, sorted regions) for a
// synthetic matrix shaped like a default reference-point run over four coverage tracks.
//
// Usage: orsimo_output_bench [--rows N] [--samples S] [--threads T] [--reps R] [--dir DIR]
//                            [--keep 1] [--values tracks|noisy]
//   defaults: 50,000 rows, 4 samples of 200 columns, T = usable processors, R = 3, DIR = /tmp.

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "orsimo/src/outputs/matrix.hpp"
#include "orsimo/src/outputs/matrix_values.hpp"
#include "orsimo/src/outputs/output_file.hpp"
#include "orsimo/src/outputs/sorted_regions.hpp"
#include "orsimo/src/params.hpp"
#include "orsimo/src/reorder/groups.hpp"
#include "orsimo/src/rows/score_matrix.hpp"
#include "platform/pool/thread_pool.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::size_t rows = 50'000;
  std::size_t samples = 4;
  std::size_t threads = 0;
  std::size_t reps = 3;
  std::string dir = "/tmp";
  bool keep = false;   // leave the written files in DIR
  bool noisy = false;  // values drawn one by one instead of coverage-like runs
};

bool parse_options(int argc, char** argv, Options& options) {
  if (argc % 2 != 1) return false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--rows") {
      options.rows = std::stoul(value);
    } else if (name == "--samples") {
      options.samples = std::stoul(value);
    } else if (name == "--threads") {
      options.threads = std::stoul(value);
    } else if (name == "--reps") {
      options.reps = std::stoul(value);
    } else if (name == "--dir") {
      options.dir = value;
    } else if (name == "--keep") {
      options.keep = value == "1";
    } else if (name == "--values") {
      if (value != "tracks" && value != "noisy") return false;
      options.noisy = value == "noisy";
    } else {
      return false;
    }
  }
  return true;
}

// A small deterministic generator, so every run writes the same matrix.
struct Lcg {
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  double unit() { return next() / 2147483648.0; }
};

// The values of one row of one sample.
//
// "tracks": like 10-base bin means of a coverage track of 50-base bins scaled by a CPM-like
// factor: runs of about five equal values, a mixed value where a column straddles two track bins,
// and stretches without data (NaN). This is what default runs over coverage tracks produce.
// "noisy": every value drawn on its own, the hardest text to compress.
void fill_sample(Lcg& rng, bool noisy, double scale, std::span<float> out) {
  if (noisy) {
    for (float& v : out) {
      const double u = rng.unit();
      const double count = std::floor(rng.unit() * rng.unit() * 24);
      if (u < 0.08) {
        v = std::nanf("");
      } else if (u < 0.75) {
        v = static_cast<float>(count * scale);
      } else {
        const double other = std::floor(rng.unit() * 24);
        const double split = 1 + rng.next() % 9;
        v = static_cast<float>((count * scale * split + other * scale * (10 - split)) / 10);
      }
    }
    return;
  }
  const std::size_t offset = rng.next() % 50;
  const std::size_t track_bins = (out.size() * 10 + offset) / 50 + 2;
  std::vector<double> counts(track_bins);
  double count = std::floor(rng.unit() * 6);
  for (double& c : counts) {
    count = std::max(0.0, count + static_cast<double>(rng.next() % 5) - 2.0);
    c = rng.unit() < 0.03 ? std::nan("") : count;
  }
  for (std::size_t c = 0; c < out.size(); ++c) {
    const std::size_t pos = c * 10 + offset;
    const std::size_t bin = pos / 50;
    const std::size_t inside = 50 - pos % 50;  // bases of this column in track bin `bin`
    const double first = counts[bin] * scale;
    if (inside >= 10) {
      out[c] = static_cast<float>(first);
    } else {
      const double second = counts[bin + 1] * scale;
      out[c] = static_cast<float>(
          (first * static_cast<double>(inside) + second * static_cast<double>(10 - inside)) / 10.0);
    }
  }
}

orsimo::ScoreMatrix synthetic_matrix(const Options& options, std::size_t k) {
  static constexpr double kScales[] = {0.0372, 0.0291, 0.0517, 0.0204};
  Lcg rng;
  orsimo::ScoreMatrix matrix;
  matrix.cols = options.samples * k;
  matrix.groups = {"genes"};
  matrix.values.resize(options.rows * matrix.cols);
  matrix.regions.reserve(options.rows);
  for (std::size_t r = 0; r < options.rows; ++r) {
    orsimo::Region region;
    region.chrom = fmt::format("chr{}", 1 + r * 5 / options.rows);
    const std::int64_t start = static_cast<std::int64_t>(r % 10'000) * 4'987 + 1'000;
    region.blocks = {{start, start + 300 + static_cast<std::int64_t>(rng.next() % 50'000)}};
    region.name = fmt::format("gene{:05}", r);
    region.score = "0";
    region.strand = rng.next() % 2 ? '+' : '-';
    matrix.regions.push_back(std::move(region));
    for (std::size_t s = 0; s < options.samples; ++s) {
      fill_sample(rng, options.noisy, kScales[s % 4],
                  std::span(matrix.values.data() + r * matrix.cols + s * k, k));
    }
  }
  orsimo::compute_group_boundaries(matrix);
  return matrix;
}

// User plus system CPU time of the whole process, all threads.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <class Write>
void time_writer(const char* name, const std::string& path, std::size_t reps, Write write) {
  std::vector<std::pair<double, double>> runs;  // wall, CPU
  for (std::size_t i = 0; i < reps; ++i) {
    const double cpu_begin = cpu_seconds();
    const auto begin = Clock::now();
    // Created, written whole and committed, as a run does with each output.
    auto result = [&]() -> platform::Result<> {
      auto file = orsimo::OutputFile::create(path);
      if (!file) return platform::fail(std::move(file.error()));
      if (auto written = file->write(write); !written) return written;
      return file->commit();
    }();
    const auto end = Clock::now();
    const double cpu = cpu_seconds() - cpu_begin;
    if (!result) {
      fmt::print(stderr, "{} failed: {}\n", name, result.error().message());
      std::exit(1);
    }
    runs.emplace_back(std::chrono::duration<double>(end - begin).count(), cpu);
  }
  std::sort(runs.begin(), runs.end());
  struct stat info {};
  stat(path.c_str(), &info);
  fmt::print("{:<16} wall best {:6.3f} s  median {:6.3f} s   CPU {:6.2f} s   {:7.1f} MB\n", name,
             runs.front().first, runs[runs.size() / 2].first, runs[runs.size() / 2].second,
             static_cast<double>(info.st_size) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    fmt::print(stderr,
               "usage: orsimo_output_bench [--rows N] [--samples S] [--threads T] "
               "[--reps R] [--dir DIR] [--keep 1] [--values tracks|noisy]\n");
    return 2;
  }
  if (options.threads == 0) options.threads = platform::usable_processors();

  // The defaults of the reference-point subcommand.
  orsimo::ReferencePoint command;
  command.common.number_of_processors = options.threads;
  command.common.quiet = true;
  const auto made = orsimo::make_params(command);
  if (!made) {
    fmt::print(stderr, "{}", made.error().report());
    return 1;
  }
  const orsimo::Params& params = *made;
  const std::size_t k = params.columns_per_sample;

  const auto built = Clock::now();
  const orsimo::ScoreMatrix matrix = synthetic_matrix(options, k);
  std::vector<std::string> labels;
  for (std::size_t s = 0; s < options.samples; ++s)
    labels.push_back(fmt::format("sample{}", s + 1));
  fmt::print("matrix: {} rows x {} cols, built in {:.2f} s; writers at {} thread(s)\n",
             matrix.rows(), matrix.cols,
             std::chrono::duration<double>(Clock::now() - built).count(), options.threads);

  const std::filesystem::path dir = options.dir;
  const std::string gz = (dir / "orsimo_output_bench.gz").string();
  const std::string tab = (dir / "orsimo_output_bench.tab").string();
  const std::string bed = (dir / "orsimo_output_bench.bed").string();
  time_writer("matrix (gzip)", gz, options.reps, [&](platform::AtomicOutput& file) {
    return orsimo::write_matrix(file, matrix, labels, params);
  });
  time_writer("plain-text", tab, options.reps, [&](platform::AtomicOutput& file) {
    return orsimo::write_matrix_values(file, matrix, labels, params);
  });
  time_writer("sorted regions", bed, options.reps, [&](platform::AtomicOutput& file) {
    return orsimo::write_sorted_regions(file, matrix);
  });
  if (!options.keep) {
    for (const auto& path : {gz, tab, bed}) std::remove(path.c_str());
  }
  return 0;
}

// Times the row phase of `orsimo reference-point` (2 kb around every TSS, 10-base bins, mean) at
// one thread and at N threads, against its floor: reading the same per-base values with the bigWig
// reader in a plain single-threaded loop. Reads the data written by gen_orsimo_data.py.
//
// Usage: orsimo_rows_bench [DATA_DIR] [--reps R] [--threads N]
//   DATA_DIR defaults to /tmp/orsimo-bench, R to 5, N to the number of usable processors.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "orsimo/src/params.hpp"
#include "orsimo/src/regions/bed_reader.hpp"
#include "orsimo/src/rows/compute.hpp"
#include "orsimo/src/rows/score_matrix.hpp"
#include "orsimo/src/sampling/score_files.hpp"
#include "platform/bigwig/reader.hpp"
#include "platform/error/error.hpp"
#include "platform/pool/thread_pool.hpp"
#include "platform/text/parse_number.hpp"

namespace {

using platform::Result;
using Clock = std::chrono::steady_clock;

constexpr int kScoreFiles = 4;

struct Options {
  std::string data_dir = "/tmp/orsimo-bench";
  std::size_t reps = 5;
  std::size_t threads = 0;  // 0: every usable processor
};

struct Inputs {
  std::vector<orsimo::Region> regions;
  std::vector<orsimo::ScoreFile> score_files;
  std::vector<std::string> paths;
};

// Wall-clock seconds of the repetitions, and the process's CPU seconds (all threads): on a busy
// machine the wall-clock speed-up is capped by the free cores, while the CPU time still shows
// whether the parallel run does more work than the serial one.
struct Timing {
  double best = 0;
  double median = 0;
  double cpu_median = 0;
};

struct Sample {
  double wall = 0;
  double cpu = 0;
};

Result<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--reps" || arg == "--threads") && i + 1 < argc) {
      auto value = platform::parse_u64(argv[++i]);
      if (!value || *value == 0) return platform::fail("{} needs a positive integer", arg);
      (arg == "--reps" ? options.reps : options.threads) = static_cast<std::size_t>(*value);
    } else if (!arg.starts_with("-")) {
      options.data_dir = arg;
    } else {
      return platform::fail("usage: orsimo_rows_bench [DATA_DIR] [--reps R] [--threads N]");
    }
  }
  if (options.threads == 0) options.threads = platform::usable_processors();
  return options;
}

Result<Inputs> load_inputs(const std::string& dir) {
  Inputs inputs;
  auto regions = orsimo::read_regions({dir + "/regions.bed"}, orsimo::RegionFileKind::Bed, false);
  if (!regions) return platform::fail(std::move(regions.error()));
  inputs.regions = std::move(regions->regions);
  for (int s = 1; s <= kScoreFiles; ++s)
    inputs.paths.push_back(fmt::format("{}/sample{}.bw", dir, s));
  auto files = orsimo::open_score_files(inputs.paths);
  if (!files) return platform::fail(std::move(files.error()));
  inputs.score_files = std::move(*files);
  return inputs;
}

// The defaults of the reference-point subcommand: 500 bases upstream and 1,500 downstream of the
// TSS in 10-base bins, averaged.
Result<orsimo::Params> reference_point_params(std::size_t threads) {
  orsimo::ReferencePoint command;
  command.common.number_of_processors = threads;
  command.common.quiet = true;
  return orsimo::make_params(command);
}

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Times one call of `work`.
template <class Work>
Sample measure(Work&& work) {
  const double cpu = cpu_seconds();
  const auto start = Clock::now();
  work();
  return {std::chrono::duration<double>(Clock::now() - start).count(), cpu_seconds() - cpu};
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Timing summarize(const std::vector<Sample>& samples) {
  std::vector<double> wall, cpu;
  for (const Sample& s : samples) {
    wall.push_back(s.wall);
    cpu.push_back(s.cpu);
  }
  return {*std::min_element(wall.begin(), wall.end()), median_of(wall), median_of(cpu)};
}

// The two intervals whose bases a TSS row reads, before clipping: for a plus-strand region the
// 500 bases before its start and the 1,500 from it; for a minus-strand region the 1,500 bases
// before its end and the 500 after it.
struct Window {
  std::int64_t start;
  std::int64_t end;
};

std::array<Window, 2> tss_windows(const orsimo::Region& region, const orsimo::Params& params) {
  const auto up = static_cast<std::int64_t>(params.upstream);
  const auto down = static_cast<std::int64_t>(params.downstream);
  if (region.strand == '-') {
    const std::int64_t tss = region.blocks.back().end;
    return {Window{tss - down, tss}, Window{tss, tss + up}};
  }
  const std::int64_t tss = region.blocks.front().start;
  return {Window{tss - up, tss}, Window{tss, tss + down}};
}

struct FloorCounts {
  std::size_t queries = 0;
  std::size_t failures = 0;
};

// One pass of the floor: every region, every score file, one values query per window clipped to
// [0, chromosome length).
FloorCounts read_floor(const Inputs& inputs, std::vector<platform::bigwig::Reader>& readers,
                       const orsimo::Params& params, std::vector<float>& buffer) {
  FloorCounts counts;
  for (const auto& region : inputs.regions) {
    const auto windows = tss_windows(region, params);
    for (std::size_t s = 0; s < readers.size(); ++s) {
      const auto& lengths = inputs.score_files[s].chrom_lengths;
      const auto found = lengths.find(region.chrom);
      if (found == lengths.end()) continue;
      const auto chrom_length = static_cast<std::int64_t>(found->second);
      for (const Window& w : windows) {
        const std::int64_t start = std::max<std::int64_t>(w.start, 0);
        const std::int64_t end = std::min(w.end, chrom_length);
        if (end <= start) continue;
        const auto n = static_cast<std::size_t>(end - start);
        ++counts.queries;
        if (!readers[s].values(region.chrom, static_cast<std::uint32_t>(start),
                               static_cast<std::uint32_t>(end), std::span(buffer.data(), n))) {
          ++counts.failures;
        }
      }
    }
  }
  return counts;
}

Result<Timing> time_floor(const Inputs& inputs, const orsimo::Params& params, std::size_t reps) {
  std::vector<platform::bigwig::Reader> readers;
  for (const auto& path : inputs.paths) {
    auto reader = platform::bigwig::Reader::open(path);
    if (!reader) return platform::fail(std::move(reader.error().error).context("opening " + path));
    readers.push_back(std::move(*reader));
  }
  std::vector<float> buffer(params.upstream + params.downstream);
  const FloorCounts warm = read_floor(inputs, readers, params, buffer);  // fills the page cache
  if (warm.failures > 0) {
    return platform::fail("{} of {} values queries failed", warm.failures, warm.queries);
  }
  std::vector<Sample> samples;
  for (std::size_t r = 0; r < reps; ++r) {
    samples.push_back(measure([&] { read_floor(inputs, readers, params, buffer); }));
  }
  fmt::print("floor: {} values queries per pass\n", warm.queries);
  return summarize(samples);
}

struct RowsRun {
  Timing timing;
  std::vector<orsimo::RowResult> rows;  // of the last repetition
  std::vector<float> values;            // the rows' values, row after row
};

Result<RowsRun> time_rows(const Inputs& inputs, std::size_t threads, std::size_t reps) {
  auto params = reference_point_params(threads);
  if (!params) return platform::fail(std::move(params.error()));
  const std::size_t k = params->columns_per_sample;
  // One pool at a time: the pool's parallelism limit is process-wide.
  auto pool = platform::ThreadPool::create(threads);
  if (!pool) return platform::fail(std::move(pool.error()));
  RowsRun run;
  run.values.resize(inputs.regions.size() * inputs.paths.size() * k);
  std::vector<Sample> samples;
  for (std::size_t r = 0; r < reps; ++r) {
    Result<std::vector<orsimo::RowResult>> rows = platform::fail("not computed");
    samples.push_back(measure([&] {
      rows = orsimo::compute_rows(*pool, inputs.regions, *params, inputs.score_files, run.values);
    }));
    if (!rows) return platform::fail(std::move(rows.error()));
    run.rows = std::move(*rows);
  }
  run.timing = summarize(samples);
  return run;
}

// Every region must have its row, none removed; anything else means the row computation is not
// there yet.
Result<std::size_t> check_rows(const std::vector<orsimo::RowResult>& rows, std::size_t regions) {
  if (rows.size() != regions) return platform::fail("{} rows for {} regions", rows.size(), regions);
  std::size_t with_data = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].removed) return platform::fail("row {} was removed", i);
    if (!rows[i].no_data) ++with_data;
  }
  return with_data;
}

// Rows must not depend on the thread count, bit for bit (NaN included).
bool same_rows(const RowsRun& a, const RowsRun& b) {
  if (a.rows.size() != b.rows.size() || a.values.size() != b.values.size()) return false;
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    if (a.rows[i].no_data != b.rows[i].no_data) return false;
  }
  return std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(float)) == 0;
}

const char* verdict(bool met) {
  return met ? "met" : "MISSED";
}

void print_timing(std::string_view name, const Timing& t) {
  fmt::print("{:<10} best {:8.3f} s   median {:8.3f} s   CPU median {:8.3f} s\n", name, t.best,
             t.median, t.cpu_median);
}

// Other processes competing for the cores make the N-thread figures meaningless; say so.
void print_load(std::size_t threads) {
  std::ifstream file("/proc/loadavg");
  double load = 0;
  if (!(file >> load)) return;
  fmt::print("load average {:.2f} on {} usable processors{}\n", load, platform::usable_processors(),
             load > 0.5
                 ? fmt::format(" (busy: the rows@{} figures understate the speed-up)", threads)
                 : "");
}

Result<> run(const Options& options) {
  auto inputs = load_inputs(options.data_dir);
  if (!inputs) return platform::fail(std::move(inputs.error()));
  auto params = reference_point_params(1);
  if (!params) return platform::fail(std::move(params.error()));
  const std::size_t n = options.threads;
  fmt::print("orsimo rows: {} regions x {} score files, {} columns per sample, {} repetitions\n",
             inputs->regions.size(), inputs->paths.size(), params->columns_per_sample,
             options.reps);

  print_load(n);
  auto floor = time_floor(*inputs, *params, options.reps);
  if (!floor) return platform::fail(std::move(floor.error()));
  auto one = time_rows(*inputs, 1, options.reps);
  if (!one) return platform::fail(std::move(one.error()));
  auto with_data = check_rows(one->rows, inputs->regions.size());
  if (!with_data) return platform::fail(std::move(with_data.error()).context("rows@1"));
  auto many = time_rows(*inputs, n, options.reps);
  if (!many) return platform::fail(std::move(many.error()));
  if (auto checked = check_rows(many->rows, inputs->regions.size()); !checked) {
    return platform::fail(std::move(checked.error()).context(fmt::format("rows@{}", n)));
  }

  const double ratio = one->timing.best / floor->best;
  const double speedup = one->timing.best / many->timing.best;
  const double efficiency = speedup / static_cast<double>(n);
  const bool same = same_rows(*one, *many);
  fmt::print("rows with data: {} of {}\n", *with_data, inputs->regions.size());
  print_timing("floor", *floor);
  print_timing("rows@1", one->timing);
  print_timing(fmt::format("rows@{}", n), many->timing);
  fmt::print("ratio rows@1 / floor:            {:.3f} (target <= 1.5: {})\n", ratio,
             verdict(ratio <= 1.5));
  fmt::print("speed-up rows@1 / rows@{} / {}:   {:.3f} (x{:.2f}; target >= 0.7: {})\n", n, n,
             efficiency, speedup, verdict(efficiency >= 0.7));
  fmt::print("CPU time rows@{} / rows@1:        {:.3f} (work added by running in parallel)\n", n,
             many->timing.cpu_median / one->timing.cpu_median);
  fmt::print("rows@1 and rows@{} identical: {}\n", n, same ? "yes" : "NO");
  if (!same) return platform::fail("rows differ between 1 and {} threads", n);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options) return platform::exit_status(platform::fail(std::move(options.error())));
  return platform::exit_status(run(*options));
}

// The bigWig writer fed bedGraph lines cut from any input. A write that succeeds must give a file
// that the reader opens and whose values are the lines' values, base for base.
#include <fcntl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/bigwig/bedgraph_line.hpp"
#include "platform/bigwig/reader.hpp"
#include "platform/bigwig/writer.hpp"
#include "platform/fs/unique_fd.hpp"
#include "platform/pool/thread_pool.hpp"

namespace {

namespace bw = platform::bigwig;

constexpr std::uint32_t kCheckedBases = 4096;

// The input's lines, split at line feeds as the writer's line reader splits them.
class TextLines final : public bw::LineSource {
 public:
  explicit TextLines(std::string_view text) : rest_(text) {}
  platform::Result<bool> next(std::string& line) override {
    if (done_) return false;
    const std::size_t end = rest_.find('\n');
    line.assign(rest_.substr(0, end));
    if (end == std::string_view::npos || end + 1 == rest_.size()) {
      done_ = true;
    } else {
      rest_.remove_prefix(end + 1);
    }
    return true;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

const bw::ChromSizes& chrom_sizes() {
  static const bw::ChromSizes sizes = {
      {"1", 100}, {"chr1", 10000}, {"chr10", 4294967295u}, {"chr2", 5000}, {"chrM", 16569}};
  return sizes;
}

bw::WriterSettings settings_for(std::uint8_t choice) {
  bw::WriterSettings settings;
  if (choice & 1) {  // small sections and nodes: several of each from a short input
    settings.items_per_slot = 2 + (choice >> 1) % 4;
    settings.block_size = 2 + (choice >> 3) % 3;
    settings.initial_zoom_size = 4;
    settings.max_zooms = 4;
  }
  settings.compress = (choice & 0x40) == 0;
  return settings;
}

// Every base of the first kCheckedBases of each chromosome, as the lines set them.
std::map<std::string, std::vector<float>> expected_values(std::string_view text) {
  std::map<std::string, std::vector<float>> out;
  TextLines lines(text);
  std::string line;
  while (*lines.next(line)) {
    bw::BedGraphLine item;
    const auto kind = bw::parse_bedgraph_line(line, item, bw::HeaderLines::skipped);
    if (!kind || *kind != bw::LineKind::item) continue;
    auto& values = out.try_emplace(std::string(item.chrom)).first->second;
    const std::uint32_t length = chrom_sizes().at(std::string(item.chrom));
    values.resize(std::min(length, kCheckedBases), NAN);
    for (std::uint32_t b = item.start; b < std::min(item.end, kCheckedBases); ++b) {
      values[b] = item.value;
    }
  }
  return out;
}

// The writer's work grows with the bases covered divided by its first zoom size: one zoom record
// per window of the finest level. That growth is linear and expected; inputs that would need more
// records than this are skipped so that every run stays short enough for the fuzzer's timeout.
constexpr std::uint64_t kMaxFinestZoomRecords = 1 << 18;

bool within_budget(std::string_view text, const bw::WriterSettings& settings) {
  const std::uint64_t finest = std::max<std::uint32_t>(settings.initial_zoom_size, 1);
  std::uint64_t records = 0;
  TextLines lines(text);
  std::string line;
  while (*lines.next(line)) {
    bw::BedGraphLine item;
    const auto kind = bw::parse_bedgraph_line(line, item, bw::HeaderLines::skipped);
    if (!kind || *kind != bw::LineKind::item || item.end <= item.start) continue;
    records += (std::uint64_t{item.end} - item.start) / finest + 2;
    if (records > kMaxFinestZoomRecords) return false;
  }
  return true;
}

bool same_value(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

void check_written(const std::string& path, std::string_view text) {
  auto reader = bw::Reader::open(path);
  if (!reader) fuzz::violated("the reader cannot open a file the writer wrote");
  const auto expected = expected_values(text);
  if (reader->chroms().size() != expected.size()) fuzz::violated("chromosome count");
  std::vector<float> got;
  for (const auto& chrom : reader->chroms()) {
    const auto want = expected.find(chrom.name);
    if (want == expected.end()) fuzz::violated("a chromosome without lines");
    if (chrom.length != chrom_sizes().at(chrom.name)) fuzz::violated("chromosome length");
    got.assign(want->second.size(), 0.0f);
    if (!reader->values(chrom.name, 0, static_cast<std::uint32_t>(got.size()), got)) {
      fuzz::violated("a query of a written file failed");
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (!same_value(got[i], want->second[i])) fuzz::violated("a value read back differs");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::TempInput output("track.bw");
  // One pool for every input, of three threads as velkin's writer has.
  static auto pool = platform::ThreadPool::create(3);
  if (!pool) fuzz::violated("cannot start the thread pool");
  if (size == 0) return 0;
  const std::string_view text = fuzz::as_text(data + 1, size - 1);
  const bw::WriterSettings settings = settings_for(data[0]);
  if (!within_budget(text, settings)) return 0;
  const platform::UniqueFd file(
      ::open(output.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) fuzz::violated("cannot create the output file");
  TextLines lines(text);
  auto written = bw::Writer(file.get(), settings).write(chrom_sizes(), lines, *pool);
  if (!written) {
    if (written.error().message().empty()) fuzz::violated("a write error without a message");
    return 0;
  }
  check_written(output.path(), text);
  return 0;
}

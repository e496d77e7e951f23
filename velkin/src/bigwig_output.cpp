// The bigWig track: the chunk texts go to a temporary bedGraph file while counting goes on; once
// the last one is in, the bigWig writer reads that file back as a stream of lines into the output,
// which appears under its name only when complete.
#include <algorithm>

#include "bigwig_errors.hpp"
#include "platform/bigwig/writer.hpp"
#include "platform/fs/atomic_output.hpp"
#include "platform/fs/buffered_writer.hpp"
#include "platform/fs/temp_file.hpp"
#include "platform/pool/thread_pool.hpp"
#include "platform/text/line_reader.hpp"
#include "track_output.hpp"

namespace velkin {

namespace bw = platform::bigwig;

namespace {

// The reading thread and two encoding threads, whatever the counting used.
constexpr std::size_t kWriterThreads = 3;

bw::WriterSettings writer_settings() {
  bw::WriterSettings settings;
  settings.compress = true;
  settings.items_per_slot = 1024;
  settings.block_size = 256;
  settings.initial_zoom_size = 160;
  settings.max_zooms = 10;
  settings.zoom_sizes.clear();
  settings.queue_bound = 100;
  return settings;
}

// A later entry of the same name replaces an earlier one.
bw::ChromSizes chrom_sizes(const ChromList& chroms) {
  bw::ChromSizes sizes;
  for (const ChromEntry& c : chroms) sizes.insert_or_assign(c.name, c.length);
  return sizes;
}

class BigWigOutput final : public TrackOutput {
 public:
  BigWigOutput(bw::ChromSizes sizes, platform::AtomicOutput file, platform::TempFile lines)
      : sizes_(std::move(sizes)),
        file_(std::move(file)),
        lines_(std::move(lines)),
        lines_writer_(lines_.fd()) {}

  platform::Result<> add(std::string_view text) override { return lines_writer_.write(text); }

  platform::Result<> finish() override {
    if (auto flushed = lines_writer_.flush(); !flushed) return flushed;
    auto lines = platform::LineReader::open(lines_.path());
    if (!lines) return platform::fail(std::move(lines.error()));
    bw::LineReaderSource source(*lines);
    auto pool = platform::ThreadPool::create(kWriterThreads);
    if (!pool) return platform::fail(std::move(pool.error()));
    auto result = bw::Writer(file_.fd(), writer_settings()).write(sizes_, source, *pool);
    if (!result) return platform::fail(wrap_write_error(result.error()));
    if (auto committed = file_.commit(); !committed) {
      return platform::fail(wrap_write_error(bw::WriteError::io(committed.error())));
    }
    return {};
  }

 private:
  bw::ChromSizes sizes_;
  platform::AtomicOutput file_;
  platform::TempFile lines_;
  platform::BufferedWriter lines_writer_;
};

}  // namespace

platform::Error wrap_create_file_error(int errnum) {
  return platform::Error("Failed to create the bigWig file: " + bw::os_error_debug(errnum));
}

platform::Error wrap_write_error(const bw::WriteError& error) {
  return platform::Error("Failed to write the bigWig file: " + error.debug());
}

std::vector<Chunk> in_name_order(std::vector<Chunk> chunks) {
  std::stable_sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) {
    return std::string_view(a.chrom) < std::string_view(b.chrom);
  });
  return chunks;
}

platform::Result<std::unique_ptr<TrackOutput>> open_bigwig(const std::string& path,
                                                           const ChromList& chroms) {
  auto file = platform::AtomicOutput::create(path);
  if (!file) return platform::fail(wrap_create_file_error(file.error().os_code()));
  auto lines = platform::TempFile::create();
  if (!lines) return platform::fail(std::move(lines.error()));
  return std::make_unique<BigWigOutput>(chrom_sizes(chroms), std::move(*file), std::move(*lines));
}

}  // namespace velkin

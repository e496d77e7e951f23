// The bigWig track: the chunk texts go to a scratch bedGraph file while counting goes on, and the
// bigWig writer reads that file back as a stream of lines as it fills, into the output, which
// appears under its name only when complete. The scratch file is in the temporary folder and has
// no name from the start (platform::open_scratch_file), so that nothing can leave it behind. The
// output must be able to seek, as the header is filled in last: run_coverage refuses one that
// cannot (platform::output_can_seek) before any work.
#include <algorithm>
#include <cstdint>

#include "platform/bigwig/writer.hpp"
#include "platform/error/os_error_debug.hpp"
#include "platform/fs/atomic_output.hpp"
#include "platform/fs/buffered_writer.hpp"
#include "platform/fs/line_reader.hpp"
#include "platform/fs/temp_file.hpp"
#include "platform/pool/first_error.hpp"
#include "platform/pool/thread_pool.hpp"
#include "velkin/src/output/bigwig_output.hpp"
#include "velkin/src/output/growing_file.hpp"
#include "velkin/src/output/track_output.hpp"

namespace velkin {

namespace bw = platform::bigwig;

namespace {

// The reading thread and two encoding threads at least, where there are processors for them. A
// track over many small chromosomes costs a compression per block however short, and the run's
// other processors can take them.
constexpr std::size_t kLeastWriterThreads = 3;

// The writer's pool: the writer's threads and the run's thread, which joins them once counting is
// done. The writer is queued on the pool, so until then the pool runs on one thread less than its
// size: the slot it keeps for a caller stays free.
std::size_t writer_pool_threads(std::size_t threads) {
  return platform::capped_threads(std::max(threads, kLeastWriterThreads) + 1);
}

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

// The header's names are distinct (read_chrom_list refuses a name given twice).
bw::ChromSizes chrom_sizes(const ChromList& chroms) {
  bw::ChromSizes sizes;
  sizes.reserve(chroms.size());
  for (const ChromEntry& c : chroms) sizes.insert_or_assign(c.name, c.length);
  return sizes;
}

// Text written to the scratch file and not yet shown to the bigWig writer: it is shown in
// pieces of at least this size, which spares a flush per chunk of a small reference.
constexpr std::uint64_t kShowBytes = std::uint64_t{1} << 16;

// The bigWig writer runs on its pool from the start, reading the scratch file as counting fills
// it, so that encoding and compressing the track overlap counting. Its reading waits for text on
// a thread of this pool, never of the counting pool, which it would keep from counting.
class BigWigOutput final : public TrackOutput {
 public:
  BigWigOutput(platform::ThreadPool pool, bw::ChromSizes sizes, platform::AtomicOutput file,
               platform::UniqueFd lines)
      : pool_(std::move(pool)),
        sizes_(std::move(sizes)),
        file_(std::move(file)),
        lines_(std::move(lines)),
        lines_writer_(lines_.get(), kTrackTextBuffer),
        growing_(lines_.get()) {
    pool_.enqueue([this] {
      platform::LineReader lines(growing_);
      // The text is the chunks' own, which holds no header lines.
      bw::LineReaderSource source(lines, bw::HeaderLines::none);
      auto written = bw::Writer(file_.fd(), writer_settings()).write(sizes_, source, pool_);
      if (!written) writer_error_.offer(wrap_write_error(written.error()));
    });
  }

  // Without finish(), the writer is stopped and what it wrote is dropped with the output.
  ~BigWigOutput() override {
    growing_.abandon();
    pool_.wait();
  }

  platform::Result<> writer_failure() const override {
    if (!writer_error_.failed()) return {};
    return platform::fail(*writer_error_.stored());
  }

  platform::Result<> add(std::string_view text) override {
    if (auto failed = writer_failure(); !failed) return failed;
    // A failure names the temporary folder: it is full, not the output's.
    if (auto written = platform::scratch_written(lines_writer_.write(text)); !written) {
      return written;
    }
    if (lines_writer_.position() - growing_.published() < kShowBytes) return {};
    return show();
  }

  platform::Result<> finish() override {
    if (auto shown = show(); !shown) return shown;
    growing_.complete();
    pool_.wait();
    if (auto failed = writer_failure(); !failed) return failed;
    if (auto committed = file_.commit(); !committed) {
      return platform::fail(wrap_write_error(bw::WriteError::io(committed.error())));
    }
    return {};
  }

 private:
  // Flushes the text written so far and lets the writer read it.
  platform::Result<> show() {
    if (auto flushed = platform::scratch_written(lines_writer_.flush()); !flushed) return flushed;
    growing_.publish(lines_writer_.position());
    return {};
  }

  platform::ThreadPool pool_;
  bw::ChromSizes sizes_;
  platform::AtomicOutput file_;
  platform::UniqueFd lines_;  // the scratch file, without a name
  platform::BufferedWriter lines_writer_;
  GrowingFile growing_;
  platform::FirstErrorSlot writer_error_;  // the writer's failure, once it has ended in one
};

}  // namespace

platform::Error wrap_create_file_error(int errnum) {
  return platform::Error("Failed to create the bigWig file: " + platform::os_error_debug(errnum));
}

platform::Error wrap_write_error(const bw::WriteError& error) {
  return platform::Error("Failed to write the bigWig file: " + error.debug());
}

std::vector<Chunk> in_name_order(std::vector<Chunk> chunks) {
  std::stable_sort(chunks.begin(), chunks.end(),
                   [](const Chunk& a, const Chunk& b) { return a.chrom < b.chrom; });
  return chunks;
}

platform::Result<std::unique_ptr<TrackOutput>> open_bigwig(const std::string& path,
                                                           const ChromList& chroms,
                                                           std::size_t threads) {
  auto pool = platform::ThreadPool::create(writer_pool_threads(threads));
  if (!pool) return platform::fail(std::move(pool.error()));
  auto file = platform::AtomicOutput::create(path);
  if (!file) return platform::fail(wrap_create_file_error(file.error().os_code()));
  auto lines = platform::open_scratch_file();
  if (!lines) return platform::fail(std::move(lines.error()));
  return std::make_unique<BigWigOutput>(std::move(*pool), chrom_sizes(chroms), std::move(*file),
                                        std::move(*lines));
}

}  // namespace velkin

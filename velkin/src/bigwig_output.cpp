// Writing the chunk results as a bigWig file: the texts go through a temporary bedGraph file that
// the bigWig writer reads back as a stream of lines.
#include <fcntl.h>
#include <algorithm>
#include <vector>

#include "bigwig_errors.hpp"
#include "platform/bigwig/writer.hpp"
#include "platform/fs/buffered_writer.hpp"
#include "platform/fs/temp_file.hpp"
#include "platform/fs/unique_fd.hpp"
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

// The writer needs each chromosome's lines together and the chromosomes in increasing byte
// order, whatever the order of the BAM header; a stable sort keeps each chromosome's chunks in
// the order received (ascending start).
std::vector<const ChunkResult*> in_name_order(std::span<const ChunkResult> results) {
  std::vector<const ChunkResult*> order;
  order.reserve(results.size());
  for (const ChunkResult& r : results) order.push_back(&r);
  std::stable_sort(order.begin(), order.end(), [](const ChunkResult* a, const ChunkResult* b) {
    return std::string_view(a->chrom) < std::string_view(b->chrom);
  });
  return order;
}

platform::Result<> write_texts(int fd, std::span<const ChunkResult> results) {
  platform::BufferedWriter writer(fd);
  for (const ChunkResult* r : in_name_order(results)) {
    if (auto written = writer.write(r->text); !written) return written;
  }
  return writer.flush();
}

}  // namespace

platform::Error wrap_create_file_error(int errnum) {
  return platform::Error("Failed to create the bigWig file: " + bw::os_error_debug(errnum));
}

platform::Error wrap_write_error(const bw::WriteError& error) {
  return platform::Error("Failed to write the bigWig file: " + error.debug());
}

platform::Result<> write_bigwig(const std::string& path, const ChromList& chroms,
                                std::span<const ChunkResult> results) {
  auto pool = platform::ThreadPool::create(kWriterThreads);
  if (!pool) return platform::fail(std::move(pool.error()));
  const bw::ChromSizes sizes = chrom_sizes(chroms);
  const platform::UniqueFd file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) return platform::fail(wrap_create_file_error(errno));
  bw::Writer writer(file.get(), writer_settings());

  auto temp = platform::TempFile::create();
  if (!temp) return platform::fail(std::move(temp.error()));
  if (auto written = write_texts(temp->fd(), results); !written) return written;
  auto lines = platform::LineReader::open(temp->path());
  if (!lines) return platform::fail(std::move(lines.error()));
  bw::LineReaderSource source(*lines);

  auto result = std::move(writer).write(sizes, source, *pool);
  if (!result) return platform::fail(wrap_write_error(result.error()));
  return {};
}

}  // namespace velkin

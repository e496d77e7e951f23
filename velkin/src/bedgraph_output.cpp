// Writing the chunk results as a bedGraph file.
#include "platform/fs/buffered_writer.hpp"
#include "platform/fs/output_file.hpp"
#include "platform/text/utf8.hpp"
#include "track_output.hpp"

namespace velkin {

platform::Result<> write_bedgraph(const std::string& path, std::span<const ChunkResult> results) {
  auto file = platform::OutputFile::create(path);
  if (!file) {
    return platform::fail(
        std::move(file.error()).context(fmt::format("creating {}", platform::lossy_utf8(path))));
  }
  platform::BufferedWriter writer(file->fd());
  for (const ChunkResult& result : results) {
    if (auto written = writer.write(result.text); !written) return written;
  }
  if (auto flushed = writer.flush(); !flushed) return flushed;
  return file->close();
}

}  // namespace velkin

// The bedGraph track: the chunk texts written as they come.
#include "platform/fs/buffered_writer.hpp"
#include "platform/fs/output_file.hpp"
#include "platform/text/utf8.hpp"
#include "track_output.hpp"

namespace velkin {
namespace {

class BedGraphOutput final : public TrackOutput {
 public:
  // writer_ is built from file_'s descriptor, so file_ must stay declared before writer_; members
  // are constructed in declaration order.
  explicit BedGraphOutput(platform::OutputFile file)
      : file_(std::move(file)), writer_(file_.fd()) {}

  platform::Result<> add(std::string_view text) override { return writer_.write(text); }

  platform::Result<> finish() override {
    // Buffered text must reach the file before it is closed. When the flush fails, its error is
    // returned and the file is left unclosed.
    if (auto flushed = writer_.flush(); !flushed) return flushed;
    return file_.close();
  }

 private:
  platform::OutputFile file_;
  platform::BufferedWriter writer_;
};

}  // namespace

platform::Result<std::unique_ptr<TrackOutput>> open_bedgraph(const std::string& path) {
  auto file = platform::OutputFile::create(path);
  if (!file) {
    // The creation error keeps its cause and gains "creating {path}", with the path shown lossily
    // as UTF-8.
    return platform::fail(
        std::move(file.error()).context(fmt::format("creating {}", platform::lossy_utf8(path))));
  }
  return std::make_unique<BedGraphOutput>(std::move(*file));
}

}  // namespace velkin

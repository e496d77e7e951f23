// The bedGraph track: the chunk texts written as they come, under a temporary name until the file
// is complete.
#include "velkin/src/output/bedgraph_output.hpp"

#include "platform/fs/atomic_output.hpp"
#include "platform/fs/buffered_writer.hpp"
#include "platform/text/utf8.hpp"

namespace velkin {
namespace {

class BedGraphOutput final : public TrackOutput {
 public:
  explicit BedGraphOutput(platform::AtomicOutput file)
      : file_(std::move(file)), writer_(file_.fd(), kTrackTextBuffer) {}

  platform::Result<> add(std::string_view text) override {
    return file_.written(writer_.write(text));
  }

  platform::Result<> finish() override {
    if (auto flushed = file_.written(writer_.flush()); !flushed) return flushed;
    return file_.commit();
  }

 private:
  platform::AtomicOutput file_;
  platform::BufferedWriter writer_;
};

}  // namespace

platform::Result<std::unique_ptr<TrackOutput>> open_bedgraph(const std::string& path) {
  auto file = platform::AtomicOutput::create(path);
  if (!file) {
    return platform::fail(
        std::move(file.error()).context(fmt::format("creating {}", platform::lossy_utf8(path))));
  }
  return std::make_unique<BedGraphOutput>(std::move(*file));
}

}  // namespace velkin

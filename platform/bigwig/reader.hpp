// Reading bigWig files: the chromosome list and per-base values of one interval.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"

namespace platform::bigwig {

struct ChromInfo {
  std::string name;
  std::uint32_t length = 0;
};

// One zoom level as its header describes it.
struct ZoomLevel {
  std::uint32_t reduction = 0;
  std::uint64_t data_offset = 0;
  std::uint64_t index_offset = 0;
};

// Why Reader::open failed. Programs report the two cases differently, so the failure says which
// one it is.
struct OpenFailure {
  // The operating system's error when the file could not be opened; "NotABigWig",
  // "InvalidChroms" or the text of the read error when it opened but is not a readable bigWig file.
  Error error;
  // Whether the file opened, so that only its header, zoom headers or chromosome list failed.
  bool file_opened = false;
};

// One open bigWig file. A reader serves one thread at a time: a values query moves its file
// position and keeps the index data it reads for later queries.
class Reader {
 public:
  // Opens `path` and reads its header, zoom headers and chromosome list. Writes nothing.
  static std::expected<Reader, OpenFailure> open(const std::string& path);

  Reader(Reader&&) noexcept;
  Reader& operator=(Reader&&) noexcept;
  ~Reader();

  // The chromosomes in the file's order.
  const std::vector<ChromInfo>& chroms() const;

  // The zoom levels in the file's order.
  const std::vector<ZoomLevel>& zoom_levels() const;

  // Fills out[j] with the value of base start + j of `chrom`, NaN where no data item covers it;
  // out.size() must be end - start, start < end <= chromosome length. Fails for an unknown
  // chromosome, a read error or a damaged block; `out` is then unspecified.
  Result<> values(std::string_view chrom, std::uint32_t start, std::uint32_t end,
                  std::span<float> out);

 private:
  struct State;
  explicit Reader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform::bigwig

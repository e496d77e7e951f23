#include "platform/gzip/gzip_writer.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include <zlib.h>

namespace platform {

namespace {

constexpr int kLevel = 6;
constexpr int kRawWindowBits = -15;  // raw DEFLATE: header and trailer are written here
constexpr int kMemLevel = 8;
constexpr std::size_t kOutputSize = 32 * 1024;

// Writes all of `bytes`, retrying short writes and interruptions.
Result<> write_all(int fd, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(Error::last_os());
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

}  // namespace

struct GzipWriter::State {
  int fd = -1;
  z_stream stream{};
  bool stream_ready = false;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t length = 0;
  std::vector<unsigned char> output = std::vector<unsigned char>(kOutputSize);
  std::optional<Error> error;
  bool finished = false;

  ~State() {
    if (stream_ready) deflateEnd(&stream);
  }

  Result<> failed() const { return std::unexpected<Error>(*error); }

  Result<> keep(Result<> result) {
    if (!result) error = result.error();
    return result;
  }

  // Runs deflate with `flush` until it has taken all input (or, with Z_FINISH, has ended the
  // stream), writing every filled output buffer; the last, partly filled one stays.
  Result<> pump(int flush) {
    while (true) {
      const int status = deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) return fail("compressing the gzip stream failed");
      if (flush == Z_FINISH && status == Z_STREAM_END) return {};
      if (stream.avail_out == 0) {
        if (auto written = write_all(fd, output.data(), output.size()); !written) return written;
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        continue;
      }
      if (flush != Z_FINISH && stream.avail_in == 0) return {};
    }
  }
};

Result<GzipWriter> GzipWriter::create(int fd) {
  auto state = std::make_unique<State>();
  state->fd = fd;
  if (deflateInit2(&state->stream, kLevel, Z_DEFLATED, kRawWindowBits, kMemLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return fail("initialising the gzip compressor failed");
  }
  state->stream_ready = true;
  // The header goes into the output buffer so the first file write carries it too.
  std::copy(kHeader.begin(), kHeader.end(), state->output.begin());
  state->stream.next_out = state->output.data() + kHeader.size();
  state->stream.avail_out = static_cast<uInt>(state->output.size() - kHeader.size());
  return GzipWriter(std::move(state));
}

GzipWriter::GzipWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
GzipWriter::GzipWriter(GzipWriter&&) noexcept = default;
GzipWriter& GzipWriter::operator=(GzipWriter&&) noexcept = default;
GzipWriter::~GzipWriter() = default;

Result<> GzipWriter::write(std::string_view bytes) {
  State& s = *state_;
  if (s.error) return s.failed();
  if (bytes.empty()) return {};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  s.length += bytes.size();
  // zlib takes at most 4 GiB per call in avail_in.
  while (!bytes.empty()) {
    const std::size_t part = std::min<std::size_t>(bytes.size(), 1u << 30);
    s.crc = crc32_z(s.crc, data, part);
    s.stream.next_in = const_cast<unsigned char*>(data);
    s.stream.avail_in = static_cast<uInt>(part);
    if (auto pumped = s.keep(s.pump(Z_NO_FLUSH)); !pumped) return pumped;
    data += part;
    bytes.remove_prefix(part);
  }
  return {};
}

Result<> GzipWriter::finish() {
  State& s = *state_;
  if (s.error) return s.failed();
  if (s.finished) return {};
  s.stream.next_in = nullptr;
  s.stream.avail_in = 0;
  if (auto pumped = s.keep(s.pump(Z_FINISH)); !pumped) return pumped;

  std::array<unsigned char, 8> trailer;
  for (int i = 0; i < 4; ++i) {
    trailer[static_cast<std::size_t>(i)] = static_cast<unsigned char>(s.crc >> (8 * i));
    trailer[static_cast<std::size_t>(4 + i)] = static_cast<unsigned char>(s.length >> (8 * i));
  }
  std::size_t used = s.output.size() - s.stream.avail_out;
  if (auto written = s.keep(write_all(s.fd, s.output.data(), used)); !written) return written;
  if (auto written = s.keep(write_all(s.fd, trailer.data(), trailer.size())); !written) {
    return written;
  }
  s.finished = true;
  return {};
}

}  // namespace platform

#include "platform/gzip/gzip_writer.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include <tbb/task_group.h>
#include <zlib.h>

#include "platform/fs/file_io.hpp"

namespace platform {

namespace {

constexpr int kLevel = 6;
constexpr int kRawWindowBits = -15;  // raw DEFLATE: the gzip framing is written here
constexpr int kMemLevel = 8;
constexpr std::size_t kWindowSize = 32 * 1024;
constexpr std::size_t kWriteSize = 32 * 1024;
static_assert(GzipWriter::kBlockSize >= kWindowSize);

// Writes all of `bytes`, in pieces of at most kWriteSize.
Result<> write_pieces(int fd, const unsigned char* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  for (std::size_t at = 0; at < text.size(); at += kWriteSize) {
    if (auto written = write_all(fd, text.substr(at, kWriteSize)); !written) return written;
  }
  return {};
}

// One block of text and, once `done` is set, its compressed form.
struct Block {
  std::vector<unsigned char> dictionary;  // the text's last 32 KiB before this block
  std::vector<unsigned char> input;
  bool last = false;  // ends the DEFLATE stream instead of a byte-aligned flush

  std::vector<unsigned char> output;
  uLong crc = 0;
  bool ok = false;
  // Whoever sets `claimed` first compresses the block (a writer thread, or the caller when it
  // would otherwise wait), so a block is never compressed twice and the caller never waits for
  // a block that no running thread has taken up.
  std::atomic<bool> claimed{false};
  std::atomic<bool> done{false};
};

// Compresses a block into a piece of one raw DEFLATE stream: the dictionary stands in for the
// text before it, and a sync flush ends it on a byte boundary so the next piece can follow.
void compress_block(Block& block) {
  block.crc = crc32_z(crc32(0L, Z_NULL, 0), block.input.data(), block.input.size());
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, kRawWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return;
  }
  bool ok = block.dictionary.empty() ||
            deflateSetDictionary(&stream, block.dictionary.data(),
                                 static_cast<uInt>(block.dictionary.size())) == Z_OK;
  const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
  block.output.resize(deflateBound(&stream, block.input.size()) + 64);
  stream.next_in = block.input.data();
  stream.avail_in = static_cast<uInt>(block.input.size());
  std::size_t used = 0;
  while (ok) {
    stream.next_out = block.output.data() + used;
    stream.avail_out = static_cast<uInt>(block.output.size() - used);
    const int status = deflate(&stream, flush);
    used = block.output.size() - stream.avail_out;
    if (status == Z_STREAM_ERROR) ok = false;
    const bool complete =
        block.last ? status == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out > 0;
    if (complete) break;
    if (stream.avail_out > 0) ok = false;  // deflate could make no progress
    block.output.resize(block.output.size() * 2);
  }
  deflateEnd(&stream);
  block.output.resize(used);
  block.ok = ok;
}

// Compresses the block unless someone else has claimed it.
void compress_if_unclaimed(Block& block) {
  if (block.claimed.exchange(true, std::memory_order_acq_rel)) return;
  compress_block(block);
  block.done.store(true, std::memory_order_release);
  block.done.notify_one();
}

}  // namespace

struct GzipWriter::State {
  int fd = -1;
  std::size_t threads = 1;
  std::optional<ThreadPool> pool;        // only with several threads
  std::optional<tbb::task_group> tasks;  // the compression tasks, waited for before release
  std::size_t max_in_flight = 1;

  std::shared_ptr<Block> filling = std::make_shared<Block>();
  std::deque<std::shared_ptr<Block>> in_flight;  // in text order

  bool header_written = false;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t length = 0;
  std::optional<Error> error;
  bool finished = false;

  ~State() {
    if (!pool) return;
    // Blocks nobody has taken up are claimed here so that their tasks do nothing; then every
    // task, and the block it holds, is finished before the writer goes.
    for (auto& block : in_flight) block->claimed.store(true, std::memory_order_release);
    pool->execute([this] { tasks->wait(); });
  }

  Result<> failed() const { return std::unexpected<Error>(*error); }

  Result<> keep(Result<> result) {
    if (!result) error = result.error();
    return result;
  }

  // Hands the filling block over for compression and starts the next one.
  void seal(bool last) {
    auto block = std::move(filling);
    block->last = last;
    filling = std::make_shared<Block>();
    if (!last) {
      filling->input.reserve(kBlockSize);
      filling->dictionary.assign(block->input.end() - kWindowSize, block->input.end());
    }
    in_flight.push_back(block);
    if (!pool) {
      compress_if_unclaimed(*block);
      return;
    }
    pool->enqueue(tasks->defer([block] { compress_if_unclaimed(*block); }));
  }

  // Makes the oldest block done: compresses the oldest block nobody has taken up yet, which
  // may be a later one, or else waits for the oldest, which a running thread is compressing.
  void settle_front() {
    Block& front = *in_flight.front();
    while (!front.done.load(std::memory_order_acquire)) {
      bool helped = false;
      for (auto& block : in_flight) {
        if (!block->claimed.load(std::memory_order_relaxed)) {
          compress_if_unclaimed(*block);
          helped = true;
          break;
        }
      }
      if (!helped) front.done.wait(false, std::memory_order_acquire);
    }
  }

  // Writes the compressed blocks at the front that are done; with `wait_for`, first waits until
  // no more than that many blocks are still in flight.
  Result<> drain(std::size_t wait_for) {
    while (!in_flight.empty()) {
      if (in_flight.size() > wait_for) settle_front();
      Block& front = *in_flight.front();
      if (!front.done.load(std::memory_order_acquire)) break;
      if (!front.ok) return fail("compressing the gzip stream failed");
      if (!header_written) {
        if (auto written = write_pieces(fd, kHeader.data(), kHeader.size()); !written)
          return written;
        header_written = true;
      }
      if (auto written = write_pieces(fd, front.output.data(), front.output.size()); !written) {
        return written;
      }
      crc = crc32_combine(crc, front.crc, static_cast<z_off_t>(front.input.size()));
      length += front.input.size();
      in_flight.pop_front();
    }
    return {};
  }
};

Result<GzipWriter> GzipWriter::create(int fd, std::size_t threads) {
  auto state = std::make_unique<State>();
  state->fd = fd;
  state->threads = std::max<std::size_t>(threads, 1);
  if (state->threads > 1) {
    // One slot is kept for the caller, which compresses too once it has handed in enough.
    auto pool = ThreadPool::create(state->threads);
    if (!pool) return fail(std::move(pool.error()));
    state->pool.emplace(std::move(*pool));
    state->tasks.emplace();
    state->max_in_flight = 2 * state->threads;
  }
  state->filling->input.reserve(kBlockSize);
  return GzipWriter(std::move(state));
}

GzipWriter::GzipWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
GzipWriter::GzipWriter(GzipWriter&&) noexcept = default;
GzipWriter& GzipWriter::operator=(GzipWriter&&) noexcept = default;
GzipWriter::~GzipWriter() = default;

ThreadPool* GzipWriter::pool() {
  return state_->pool ? &*state_->pool : nullptr;
}

Result<> GzipWriter::write(std::string_view bytes) {
  State& s = *state_;
  if (s.error) return s.failed();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t size = bytes.size();
  while (size > 0) {
    auto& input = s.filling->input;
    const std::size_t part = std::min(size, kBlockSize - input.size());
    input.insert(input.end(), data, data + part);
    data += part;
    size -= part;
    if (input.size() == kBlockSize) {
      s.seal(false);
      if (auto drained = s.keep(s.drain(s.max_in_flight)); !drained) return drained;
    }
  }
  return {};
}

Result<> GzipWriter::finish() {
  State& s = *state_;
  if (s.error) return s.failed();
  if (s.finished) return {};
  s.seal(true);
  if (auto drained = s.keep(s.drain(0)); !drained) return drained;

  std::array<unsigned char, 8> trailer;
  for (std::size_t i = 0; i < 4; ++i) {
    trailer[i] = static_cast<unsigned char>(s.crc >> (8 * i));
    trailer[4 + i] = static_cast<unsigned char>(s.length >> (8 * i));
  }
  if (auto written = s.keep(write_pieces(s.fd, trailer.data(), trailer.size())); !written) {
    return written;
  }
  s.finished = true;
  return {};
}

}  // namespace platform

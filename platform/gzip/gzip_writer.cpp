/*
 * Compresses text into one gzip member in three steps. cut() appends text to the filling block and
 * seals each full block, carrying its last 32 KiB over as the next block's dictionary. compress()
 * turns a block into a byte-aligned piece of one raw DEFLATE stream. put() writes the header once,
 * then the pieces in order, folding each block's CRC-32 and length into running totals. finish()
 * seals the rest as the last block and write_trailer() ends the member; error_ keeps the first
 * failure for later calls.
 */
#include "platform/gzip/gzip_writer.hpp"

#include <algorithm>

#include <zlib.h>

#include "platform/fs/file_io.hpp"

namespace platform {

namespace {

constexpr int kLevel = 6;
constexpr int kRawWindowBits = -15;  // raw DEFLATE: the gzip framing is written here
constexpr int kMemLevel = 8;
constexpr std::size_t kWindowSize = 32 * 1024;
constexpr std::size_t kWriteSize = 32 * 1024;
// seal() copies a full block's last kWindowSize bytes as the next dictionary, which needs a block
// at least that long.
static_assert(GzipWriter::kBlockSize >= kWindowSize);

// Writes all of `bytes`, in pieces of at most kWriteSize.
Result<> write_pieces(int fd, const unsigned char* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  for (std::size_t at = 0; at < text.size(); at += kWriteSize) {
    if (auto written = write_all(fd, text.substr(at, kWriteSize)); !written) return written;
  }
  return {};
}

}  // namespace

GzipWriter::GzipWriter(int fd) : fd_(fd), crc_(static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0))) {
  filling_.input.reserve(kBlockSize);
}

Result<> GzipWriter::keep(Result<> result) {
  if (!result) error_ = result.error();
  return result;
}

void GzipWriter::seal(bool last, Blocks& sealed) {
  Block next;
  if (!last) {
    next.input.reserve(kBlockSize);
    // Only reached with a full block (cut seals at kBlockSize), so end() - kWindowSize lies inside
    // the input; a last block has no successor and leaves next empty.
    next.dictionary.assign(filling_.input.end() - kWindowSize, filling_.input.end());
  }
  filling_.last = last;
  sealed.push_back(std::move(filling_));
  filling_ = std::move(next);
}

GzipWriter::Blocks GzipWriter::cut(std::string_view bytes) {
  Blocks sealed;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t size = bytes.size();
  while (size > 0) {
    auto& input = filling_.input;
    // Blocks fill only up to kBlockSize, so the cut depends on the total length alone: 300 KiB
    // written at once or as three 100 KiB calls seals one 256 KiB block and leaves 44 KiB filling.
    const std::size_t part = std::min(size, kBlockSize - input.size());
    input.insert(input.end(), data, data + part);
    data += part;
    size -= part;
    if (input.size() == kBlockSize) seal(false, sealed);
  }
  return sealed;
}

// The block becomes a piece of one raw DEFLATE stream: the dictionary stands in for the text
// before it, and a sync flush ends it on a byte boundary so the next piece can follow.
void GzipWriter::compress(Block& block) {
  block.crc = static_cast<std::uint32_t>(
      crc32_z(crc32(0L, Z_NULL, 0), block.input.data(), block.input.size()));
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, kRawWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return;
  }
  bool ok = block.dictionary.empty() ||
            deflateSetDictionary(&stream, block.dictionary.data(),
                                 static_cast<uInt>(block.dictionary.size())) == Z_OK;
  const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
  // deflateBound plus room for the sync-flush marker; should deflate still run out, the loop
  // doubles the buffer.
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

Result<> GzipWriter::put(const Blocks& blocks) {
  if (error_) return failed();
  for (const Block& block : blocks) {
    // A block that failed to compress is reported before any of its bytes reach the file.
    if (!block.ok) return keep(fail("compressing the gzip stream failed"));
    if (!header_written_) {
      if (auto written = keep(write_pieces(fd_, kHeader.data(), kHeader.size())); !written) {
        return written;
      }
      header_written_ = true;
    }
    if (auto written = keep(write_pieces(fd_, block.output.data(), block.output.size()));
        !written) {
      return written;
    }
    crc_ = static_cast<std::uint32_t>(
        crc32_combine(crc_, block.crc, static_cast<z_off_t>(block.input.size())));
    length_ += block.input.size();
  }
  return {};
}

Result<> GzipWriter::write(std::string_view bytes) {
  if (error_) return failed();
  Blocks blocks = cut(bytes);
  for (Block& block : blocks) compress(block);
  return put(blocks);
}

Result<> GzipWriter::finish() {
  if (error_) return failed();
  if (finished_) return {};
  Blocks last;
  seal(true, last);
  // seal(true) always moves one block, possibly empty, so front() exists; an empty last block
  // still ends the stream.
  compress(last.front());
  if (auto written = put(last); !written) return written;
  return write_trailer();
}

Result<> GzipWriter::write_trailer() {
  std::array<unsigned char, 8> trailer;
  // Both fields are little-endian, and only the low 32 bits of length_ fit: 5 GiB of text is
  // stored as 1 GiB.
  for (std::size_t i = 0; i < 4; ++i) {
    trailer[i] = static_cast<unsigned char>(crc_ >> (8 * i));
    trailer[4 + i] = static_cast<unsigned char>(length_ >> (8 * i));
  }
  if (auto written = keep(write_pieces(fd_, trailer.data(), trailer.size())); !written) {
    return written;
  }
  finished_ = true;
  return {};
}

}  // namespace platform

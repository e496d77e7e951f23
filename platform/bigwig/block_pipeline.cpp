/*
 * Turns a batch of blocks into the bytes they take in the file. Each block is first laid out in
 * the calling thread's raw buffer, either as a bedGraph section (a 24-byte header and 12-byte
 * items) or as 32-byte zoom records. It is then appended to the batch's packed bytes, either as is
 * or zlib-compressed, and its offset and sizes are written back into the block. Scratch buffers
 * are chosen by the pool's current thread index, so encode must run on a pool thread, and each
 * thread makes its compressor there on first use.
 */
#include "platform/bigwig/block_pipeline.hpp"

#include <algorithm>
#include <cerrno>
#include <span>

#include "platform/bigwig/format.hpp"

namespace platform::bigwig {

namespace {

constexpr int kCompressionLevel = 6;

// The buffer is sized once and filled in place: the blocks are encoded field by field.
void encode_section(const Block& block, std::span<const SectionItem> items,
                    std::vector<std::uint8_t>& raw) {
  // The buffer is the header plus 12 bytes per item, e.g. 3 items give 24 + 36 = 60 bytes; the
  // item count field below is a u16.
  raw.resize(kSectionHeaderSize + items.size() * 12);
  std::uint8_t* p = raw.data();
  store_u32(p, block.chrom_id);
  store_u32(p + 4, block.start);
  store_u32(p + 8, block.end);
  store_u32(p + 12, 0);  // item step and span are for the other section types
  store_u32(p + 16, 0);
  p[20] = kBedGraphSection;
  p[21] = 0;
  store_u16(p + 22, static_cast<std::uint16_t>(items.size()));
  p += kSectionHeaderSize;
  for (const SectionItem& item : items) {
    store_u32(p, item.start);
    store_u32(p + 4, item.end);
    store_f32(p + 8, item.value);
    p += 12;
  }
}

void encode_zoom_block(std::span<const ZoomRecord> records, std::vector<std::uint8_t>& raw) {
  raw.resize(records.size() * kZoomRecordSize);
  std::uint8_t* p = raw.data();
  for (const ZoomRecord& r : records) {
    store_u32(p, r.chrom_id);
    store_u32(p + 4, r.start);
    store_u32(p + 8, r.end);
    store_u32(p + 12, r.valid_count);
    store_f32(p + 16, r.min);
    store_f32(p + 20, r.max);
    store_f32(p + 24, r.sum);
    store_f32(p + 28, r.sum_squares);
    p += kZoomRecordSize;
  }
}

}  // namespace

BatchEncoder::BatchEncoder(const ThreadPool& pool, bool compress)
    : pool_(pool), compress_(compress), scratch_(pool.threads()) {}

Result<> BatchEncoder::encode(BlockBatch& batch) {
  Scratch& s = scratch_.at(pool_.current_thread_index());
  // The compressor is made once per thread and kept for that thread's later batches.
  if (compress_ && !s.compressor) {
    s.compressor.reset(libdeflate_alloc_compressor(kCompressionLevel));
    if (!s.compressor) return fail(Error::os(ENOMEM));
  }
  batch.packed.clear();
  // previous_at and previous_size are offsets into this batch's packed bytes, so previous is
  // emptied per batch and a match never points into another batch.
  s.previous.clear();
  std::size_t previous_at = 0, previous_size = 0;
  for (Block& block : batch.blocks) {
    if (block.kind == Block::Kind::data) {
      encode_section(block, std::span(batch.items).subspan(block.first, block.count), s.raw);
    } else {
      encode_zoom_block(std::span(batch.records).subspan(block.first, block.count), s.raw);
    }
    const std::size_t at = batch.packed.size();
    block.packed_at = at;
    block.raw_size = s.raw.size();
    if (!compress_) {
      batch.packed.insert(batch.packed.end(), s.raw.begin(), s.raw.end());
    } else if (s.raw == s.previous) {
      // The same bytes compress to the same stream: the coarse zoom levels of a short chromosome
      // often hold one and the same record.
      batch.packed.resize(at + previous_size);
      // The earlier stream is addressed by offset rather than by pointer because the resize above
      // may move the buffer. Only the compressing path updates previous, and after a copy previous
      // still equals raw.
      std::copy_n(batch.packed.data() + previous_at, previous_size, batch.packed.data() + at);
    } else {
      libdeflate_compressor* c = s.compressor.get();
      // Room for the worst case is made first, then the buffer is cut back to the bytes actually
      // written.
      batch.packed.resize(at + libdeflate_zlib_compress_bound(c, s.raw.size()));
      const std::size_t n = libdeflate_zlib_compress(
          c, s.raw.data(), s.raw.size(), batch.packed.data() + at, batch.packed.size() - at);
      batch.packed.resize(at + n);
      // The swap keeps these raw bytes for the next comparison; the next encode resizes raw and
      // overwrites all of it.
      s.previous.swap(s.raw);
      previous_at = at;
      previous_size = n;
    }
    // With compression off this equals raw_size.
    block.packed_size = batch.packed.size() - at;
  }
  return {};
}

}  // namespace platform::bigwig

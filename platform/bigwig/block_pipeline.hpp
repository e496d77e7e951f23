// Blocks on their way to the file, in batches: the reading side fills a batch with the blocks of
// one or more chromosomes, any pool thread encodes and compresses a whole batch, and the batches
// are handed back in the order they were made. A batch rather than a block is the unit of work so
// that a genome of many short chromosomes, whose blocks are tiny, does not pay a hand-over per
// block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bigwig/deflate.hpp"
#include "platform/bigwig/zoom_builder.hpp"
#include "platform/error/error.hpp"
#include "platform/pool/thread_pool.hpp"

namespace platform::bigwig {

struct SectionItem {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  float value = 0.0f;
};

// One block: a data section (bedGraph items of one chromosome) or a zoom block (records of one
// level and chromosome).
struct Block {
  enum class Kind { data, zoom } kind = Kind::data;
  std::size_t level = 0;  // zoom level candidate of a zoom block
  std::uint32_t chrom_id = 0;
  std::uint32_t start = 0;  // of the first item or record
  std::uint32_t end = 0;    // of the last item or record
  // Its items (data) or records (zoom) in the batch's lists.
  std::size_t first = 0;
  std::size_t count = 0;
  // Set by encoding: where the block's bytes for the file lie in the batch, and the size of the
  // block before compression.
  std::size_t packed_at = 0;
  std::size_t packed_size = 0;
  std::size_t raw_size = 0;
};

// The blocks keep their items and records in two lists of the batch, so that a batch of many
// small blocks is a handful of allocations.
struct BlockBatch {
  std::vector<Block> blocks;
  std::vector<SectionItem> items;    // of the data blocks, in block order
  std::vector<ZoomRecord> records;   // of the zoom blocks, in block order
  std::vector<std::uint8_t> packed;  // the blocks' bytes for the file, one after another

  std::size_t entries() const { return items.size() + records.size(); }
};

// Encodes batches on the threads of a pool, each thread with its own level-6 zlib compressor.
class BatchEncoder {
 public:
  // For the pool's threads; `compress` false stores the blocks as they are.
  BatchEncoder(const ThreadPool& pool, bool compress);

  // Fills the batch's packed bytes; called on a thread of the pool.
  // Fails only when a compressor cannot be allocated.
  Result<> encode(BlockBatch& batch);

 private:
  // One per pool thread: its compressor (made on first use) and buffers for the encoded block
  // and the one before it.
  struct Scratch {
    Compressor compressor;
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> previous;
  };

  const ThreadPool& pool_;
  bool compress_;
  std::vector<Scratch> scratch_;
};

}  // namespace platform::bigwig

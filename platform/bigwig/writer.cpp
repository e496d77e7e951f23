#include "platform/bigwig/writer.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "platform/bigwig/block_maker.hpp"
#include "platform/bigwig/block_pipeline.hpp"
#include "platform/bigwig/format.hpp"
#include "platform/bigwig/index_write.hpp"
#include "platform/fs/buffered_writer.hpp"
#include "platform/fs/file_io.hpp"
#include "platform/fs/temp_file.hpp"
#include "platform/pool/ordered_pipeline.hpp"

namespace platform::bigwig {

namespace {

constexpr std::size_t kOutputBuffer = std::size_t{1} << 20;
constexpr std::size_t kSpillBuffer = std::size_t{1} << 16;
constexpr std::uint16_t kVersion = 4;
// Blocks' worth of items and records that make a batch of small blocks: enough to make a
// hand-over between threads rare next to the work when each block holds a short chromosome.
constexpr std::size_t kBatchSlots = 4;

// A zoom candidate whose compressed blocks already outweigh all the data before them will not
// come down to the quarter that keeping it needs: it is abandoned, which saves compressing records
// that would be thrown away (at 160 bases they can take four times the data's bytes, and over a
// nearly empty genome thousands of times). Below a floor of zoom bytes the ratio means too little
// to act on. A zoom block is compared only with the data blocks made before it, so the
// outcome depends on the input alone.
constexpr std::uint64_t kAbandonFloorBytes = std::uint64_t{1} << 20;

WriteResult<> io(Result<> result) {
  if (result) return {};
  return fail_write(WriteError::io(result.error()));
}

// The zoom sizes to try: the explicit ones, or the initial size times powers of 4 while they fit.
std::vector<std::uint32_t> zoom_candidates(const WriterSettings& s) {
  if (!s.zoom_sizes.empty()) return s.zoom_sizes;
  std::vector<std::uint32_t> sizes;
  std::uint64_t size = s.initial_zoom_size;
  for (std::uint32_t i = 0; i < s.max_zooms && size > 0 && size <= UINT32_MAX; ++i, size *= 4) {
    sizes.push_back(static_cast<std::uint32_t>(size));
  }
  return sizes;
}

// What the retiring side keeps of a zoom level candidate until the end.
struct ZoomLevelState {
  explicit ZoomLevelState(std::uint32_t reduction) : reduction(reduction) {}

  std::uint32_t reduction;
  UniqueFd spill_fd;
  std::unique_ptr<BufferedWriter> spill;  // the level's compressed blocks until it is chosen
  LeafList leaves;                        // the blocks in the spill file, from its start
  std::uint64_t bytes = 0;
  std::size_t max_inflated = 0;
};

// The chosen zoom levels as their headers describe them.
struct ZoomHeaderEntry {
  std::uint32_t reduction;
  std::uint64_t data_offset;
  std::uint64_t index_offset;
};

class FileBuilder {
 public:
  FileBuilder(int fd, const WriterSettings& settings, ThreadPool& pool)
      : fd_(fd),
        settings_(settings),
        pool_(pool),
        items_per_slot_(std::clamp<std::uint32_t>(settings.items_per_slot, 1, 65535)),
        reductions_(zoom_candidates(settings)),
        abandoned_(reductions_.size()),
        out_(fd, kOutputBuffer) {}

  WriteResult<> run(const ChromSizes& sizes, LineSource& lines) {
    if (auto r = start(); !r) return r;
    BlockMaker maker(sizes, lines, items_per_slot_, kBatchSlots * items_per_slot_, reductions_,
                     abandoned_);
    if (auto r = make_blocks(maker); !r) return r;
    if (maker.chroms().empty()) {
      return fail_write(WriteError::invalid_input("Input bedGraph is empty."));
    }
    return finish(maker);
  }

 private:
  WriteResult<> start() {
    levels_.reserve(reductions_.size());
    for (std::uint32_t reduction : reductions_) {
      auto& level = levels_.emplace_back(reduction);
      auto spill = open_scratch_file();
      if (!spill) return io(fail(std::move(spill.error())));
      level.spill_fd = std::move(*spill);
      level.spill = std::make_unique<BufferedWriter>(level.spill_fd.get(), kSpillBuffer);
    }
    // Header, zoom header slots, total summary and the section count are filled in at the end.
    zoom_slots_ = std::max<std::size_t>(levels_.size(), 1);
    summary_offset_ = kHeaderSize + zoom_slots_ * kZoomHeaderSize;
    data_offset_ = summary_offset_ + kSummarySize;
    const std::vector<std::uint8_t> front(data_offset_ + 8, 0);
    return io(out_.write(as_chars(front)));
  }

  // Batches are made from the lines one at a time, encoded on the pool's threads several at a
  // time and retired here in the order they were made. A batch holds fewer than
  // kBatchSlots + 1 blocks' worth of entries, so that many times fewer batches than the queue
  // bound keep no more entries in work than the bound's count of blocks would. A batch is refilled
  // once retired: with many small blocks, reusing its lists is much cheaper than allocating them.
  WriteResult<> make_blocks(BlockMaker& maker) {
    BatchEncoder encoder(pool_, settings_.compress);
    std::optional<WriteError> input_error;  // the pipeline carries only its own error type
    const Result<> piped = run_ordered_in_place<BlockBatch>(
        pool_, std::max<std::size_t>(settings_.queue_bound / (kBatchSlots + 1), 1),
        [&](BlockBatch& batch) -> Result<bool> {
          auto more = maker.next(batch);
          if (more) return *more;
          input_error = std::move(more.error());
          return fail(input_error->message());
        },
        [&](BlockBatch& batch) { return encoder.encode(batch); },
        [&](BlockBatch& batch) -> Result<> {
          for (const Block& block : batch.blocks) {
            if (auto r = retire(block, batch); !r) return r;
          }
          return {};
        });
    if (piped) return {};
    if (input_error) return fail_write(std::move(*input_error));
    return io(piped);
  }

  // Called in the order the blocks were made.
  Result<> retire(const Block& block, const BlockBatch& batch) {
    const std::span<const std::uint8_t> packed(batch.packed.data() + block.packed_at,
                                               block.packed_size);
    if (block.kind == Block::Kind::data) {
      data_leaves_.add(
          {block.chrom_id, block.start, block.end, static_cast<std::uint32_t>(packed.size())});
      data_bytes_ += packed.size();
      max_inflated_ = std::max(max_inflated_, block.raw_size);
      return out_.write(as_chars(packed));
    }
    if (abandoned_[block.level].load(std::memory_order_relaxed)) return {};
    ZoomLevelState& level = levels_[block.level];
    level.leaves.add(
        {block.chrom_id, block.start, block.end, static_cast<std::uint32_t>(packed.size())});
    level.bytes += packed.size();
    level.max_inflated = std::max(level.max_inflated, block.raw_size);
    if (level.bytes > std::max(data_bytes_, kAbandonFloorBytes)) {
      abandon(block.level);
      return {};
    }
    // A failure names the temporary folder, which is not where the output goes.
    return scratch_written(level.spill->write(as_chars(packed)));
  }

  void abandon(std::size_t k) {
    abandoned_[k].store(true, std::memory_order_release);
    ZoomLevelState& level = levels_[k];
    level.leaves = {};
    level.spill.reset();
    level.spill_fd = UniqueFd();
  }

  WriteResult<> finish(const BlockMaker& maker) {
    // The levels left out go before the trees are built, which with many chromosomes take as
    // much memory as their lists of blocks, and their spill files are dropped unwritten.
    const std::vector<std::size_t> kept = chosen_levels();
    for (std::size_t k = 0; k < levels_.size(); ++k) {
      if (std::find(kept.begin(), kept.end(), k) == kept.end()) abandon(k);
    }
    for (std::size_t k : kept) {
      if (auto r = io(scratch_written(levels_[k].spill->flush())); !r) return r;
    }
    std::vector<std::uint8_t> bytes;
    const std::uint64_t chrom_tree_offset = out_.position();
    append_chrom_tree(bytes, chrom_tree_offset, maker.chroms());
    if (auto r = io(out_.write(as_chars(bytes))); !r) return r;
    bytes = {};
    const std::uint64_t index_offset = out_.position();
    append_rtree(bytes, index_offset, data_leaves_, data_offset_ + 8, settings_.block_size,
                 items_per_slot_);
    if (auto r = io(out_.write(as_chars(bytes))); !r) return r;
    bytes = {};
    std::vector<ZoomHeaderEntry> zooms;
    for (std::size_t k : kept) {
      auto entry = write_zoom_level(levels_[k], maker.records(k));
      if (!entry) return fail_write(std::move(entry.error()));
      zooms.push_back(*entry);
      max_inflated_ = std::max(max_inflated_, levels_[k].max_inflated);
    }
    std::uint8_t magic[4];
    store_u32(magic, kBigWigMagic);
    if (auto r = io(out_.write(as_chars(magic))); !r) return r;
    if (auto r = io(out_.flush()); !r) return r;
    return io(write_all_at(
        fd_, as_chars(front(chrom_tree_offset, index_offset, zooms, maker.summary())), 0));
  }

  // A level is kept when its blocks take at most a quarter of the data's bytes (small reductions
  // of dense data barely shrink it, and a finer level would make the file a good deal larger
  // than other writers make it) and it has fewer blocks than the last level kept.
  std::vector<std::size_t> chosen_levels() const {
    std::vector<std::size_t> kept;
    std::size_t last_blocks = std::numeric_limits<std::size_t>::max();
    for (std::size_t k = 0; k < levels_.size() && kept.size() < settings_.max_zooms; ++k) {
      const ZoomLevelState& level = levels_[k];
      if (abandoned_[k].load(std::memory_order_relaxed) || level.leaves.empty() ||
          level.bytes > data_bytes_ / 4) {
        continue;
      }
      if (level.leaves.size() >= last_blocks) continue;
      kept.push_back(k);
      last_blocks = level.leaves.size();
    }
    return kept;
  }

  WriteResult<ZoomHeaderEntry> write_zoom_level(ZoomLevelState& level, std::uint64_t records) {
    const std::uint64_t data_offset = out_.position();
    std::uint8_t count[4];
    store_u32(count, static_cast<std::uint32_t>(std::min<std::uint64_t>(records, UINT32_MAX)));
    if (auto r = io(out_.write(as_chars(count))); !r) return fail_write(std::move(r.error()));
    if (auto r = io(out_.copy_from(level.spill_fd.get(), 0, level.bytes)); !r) {
      return fail_write(std::move(r.error()));
    }
    const std::uint64_t index_offset = out_.position();
    std::vector<std::uint8_t> bytes;
    append_rtree(bytes, index_offset, level.leaves, data_offset + 4, settings_.block_size,
                 items_per_slot_);
    if (auto r = io(out_.write(as_chars(bytes))); !r) return fail_write(std::move(r.error()));
    return ZoomHeaderEntry{level.reduction, data_offset, index_offset};
  }

  // Header, zoom headers, total summary and section count.
  std::vector<std::uint8_t> front(std::uint64_t chrom_tree_offset, std::uint64_t index_offset,
                                  const std::vector<ZoomHeaderEntry>& zooms,
                                  const Summary& summary) const {
    std::vector<std::uint8_t> bytes;
    ByteSink sink(bytes);
    sink.u32(kBigWigMagic);
    sink.u16(kVersion);
    sink.u16(static_cast<std::uint16_t>(zooms.size()));
    sink.u64(chrom_tree_offset);
    sink.u64(data_offset_);
    sink.u64(index_offset);
    sink.u16(0);  // field counts and autoSql belong to bigBed
    sink.u16(0);
    sink.u64(0);
    sink.u64(summary_offset_);
    sink.u32(settings_.compress ? static_cast<std::uint32_t>(max_inflated_) : 0);
    sink.u64(0);  // no extended header
    for (const ZoomHeaderEntry& z : zooms) {
      sink.u32(z.reduction);
      sink.u32(0);
      sink.u64(z.data_offset);
      sink.u64(z.index_offset);
    }
    sink.zeros((zoom_slots_ - zooms.size()) * kZoomHeaderSize);
    sink.u64(summary.bases);
    sink.f64(summary.min);
    sink.f64(summary.max);
    sink.f64(summary.sum);
    sink.f64(summary.sum_squares);
    sink.u64(data_leaves_.size());
    return bytes;
  }

  int fd_;
  const WriterSettings& settings_;
  ThreadPool& pool_;
  std::uint32_t items_per_slot_;
  std::vector<std::uint32_t> reductions_;
  // Set by the retiring side once a level is given up; the making side then stops making it.
  std::vector<std::atomic<bool>> abandoned_;
  std::size_t zoom_slots_ = 0;
  std::uint64_t summary_offset_ = 0;
  std::uint64_t data_offset_ = 0;
  BufferedWriter out_;
  std::vector<ZoomLevelState> levels_;
  LeafList data_leaves_;  // the data sections, from data_offset_ + 8 on
  std::uint64_t data_bytes_ = 0;
  std::size_t max_inflated_ = 0;
};

}  // namespace

Writer::Writer(int fd, WriterSettings settings) : fd_(fd), settings_(std::move(settings)) {}

WriteResult<> Writer::write(const ChromSizes& sizes, LineSource& lines, ThreadPool& pool) && {
  return FileBuilder(fd_, settings_, pool).run(sizes, lines);
}

}  // namespace platform::bigwig

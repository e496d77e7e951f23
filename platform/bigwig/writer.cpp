#include "platform/bigwig/writer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "platform/bigwig/bedgraph_line.hpp"
#include "platform/bigwig/block_pipeline.hpp"
#include "platform/bigwig/file_io.hpp"
#include "platform/bigwig/format.hpp"
#include "platform/bigwig/index_write.hpp"
#include "platform/bigwig/output_stream.hpp"
#include "platform/bigwig/zoom_builder.hpp"

namespace platform::bigwig {

namespace {

constexpr std::size_t kOutputBuffer = std::size_t{1} << 20;
constexpr std::size_t kSpillBuffer = std::size_t{1} << 16;
constexpr std::uint16_t kVersion = 4;

// A zoom candidate whose compressed blocks already outweigh all the data before them will not
// come down to the quarter that keeping it needs: it is abandoned, which saves compressing records
// that would be thrown away (at 160 bases they can take four times the data's bytes, and over a
// nearly empty genome thousands of times). Below a floor of zoom bytes the ratio means too little
// to act on. A zoom block is compared only with the data blocks submitted before it, so the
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

// The total summary of all items, accumulated in double precision.
struct Summary {
  std::uint64_t bases = 0;
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  double sum = 0.0;
  double sum_squares = 0.0;

  void add(std::uint32_t length, float value) {
    const double v = value;
    const double n = length;
    bases += length;
    if (v < min) min = v;
    if (v > max) max = v;
    sum += v * n;
    sum_squares += v * v * n;
  }
};

struct ZoomLevelState {
  explicit ZoomLevelState(std::uint32_t reduction) : builder(reduction) {}

  ZoomBuilder builder;
  bool abandoned = false;
  UniqueFd spill_fd;
  std::unique_ptr<OutputStream> spill;  // the level's compressed blocks until it is chosen
  std::vector<ZoomRecord> pending;      // records of the block being filled
  std::vector<IndexLeaf> leaves;        // offsets relative to the spill file
  std::uint64_t records = 0;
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
  FileBuilder(int fd, const WriterSettings& settings, TaskRuntime& runtime)
      : fd_(fd),
        settings_(settings),
        items_per_slot_(std::clamp<std::uint32_t>(settings.items_per_slot, 1, 65535)),
        out_(fd, kOutputBuffer),
        pipeline_(runtime, settings.queue_bound, settings.compress,
                  [this](BlockJob& job) { return retire(job); }) {}

  WriteResult<> run(const ChromSizes& sizes, LineSource& lines) {
    if (auto r = start(); !r) return r;
    if (auto r = read_lines(sizes, lines); !r) return r;
    if (chroms_.empty()) return fail_write(WriteError::invalid_input("Input bedGraph is empty."));
    return finish();
  }

 private:
  WriteResult<> start() {
    if (!pipeline_.usable()) return io(fail(Error::os(ENOMEM)));
    levels_.reserve(zoom_candidates(settings_).size());
    for (std::uint32_t reduction : zoom_candidates(settings_)) {
      auto& level = levels_.emplace_back(reduction);
      auto spill = open_spill_file();
      if (!spill) return io(fail(std::move(spill.error())));
      level.spill_fd = std::move(*spill);
      level.spill = std::make_unique<OutputStream>(level.spill_fd.get(), kSpillBuffer);
    }
    // Header, zoom header slots, total summary and the section count are filled in at the end.
    zoom_slots_ = std::max<std::size_t>(levels_.size(), 1);
    summary_offset_ = kHeaderSize + zoom_slots_ * kZoomHeaderSize;
    data_offset_ = summary_offset_ + kSummarySize;
    const std::vector<std::uint8_t> front(data_offset_ + 8, 0);
    return io(out_.write(front));
  }

  WriteResult<> read_lines(const ChromSizes& sizes, LineSource& lines) {
    std::string line;
    BedGraphLine item;
    std::uint64_t line_no = 0;
    while (true) {
      auto more = lines.next(line);
      if (!more) return fail_write(WriteError::io(more.error()));
      if (!*more) return {};
      ++line_no;
      const auto kind = parse_bedgraph_line(line, item);
      if (!kind) {
        return fail_write(WriteError::invalid_input(
            fmt::format("Invalid bedGraph line {}: {}.", line_no, kind.error())));
      }
      if (*kind == LineKind::skip) continue;
      if (chroms_.empty() || item.chrom != chroms_.back().name) {
        if (auto r = begin_chrom(item.chrom, line_no, sizes); !r) return r;
      }
      if (auto r = add_item(item, line_no); !r) return r;
    }
  }

  WriteResult<> begin_chrom(std::string_view name, std::uint64_t line_no, const ChromSizes& sizes) {
    if (!chroms_.empty()) {
      if (name <= std::string_view(chroms_.back().name)) {
        return fail_write(WriteError::invalid_input(fmt::format(
            "Chromosome {} at line {} comes after {}: the lines of each chromosome must come "
            "together, the chromosomes in increasing byte order of their names.",
            name, line_no, chroms_.back().name)));
      }
      if (auto r = end_chrom(); !r) return r;
    }
    if (name.find('\0') != std::string_view::npos) {
      return fail_write(WriteError::invalid_input(
          fmt::format("The chromosome name at line {} contains a NUL character.", line_no)));
    }
    const auto found = sizes.find(std::string(name));
    if (found == sizes.end()) {
      return fail_write(WriteError::invalid_chromosome(
          fmt::format("Chromosome {} at line {} is not in the chromosome sizes.", name, line_no)));
    }
    chroms_.push_back(
        {std::string(name), static_cast<std::uint32_t>(chroms_.size()), found->second});
    prev_end_ = 0;
    return {};
  }

  WriteResult<> add_item(const BedGraphLine& item, std::uint64_t line_no) {
    const ChromTreeEntry& chrom = chroms_.back();
    if (item.start >= item.end) {
      return fail_write(WriteError::invalid_input(
          fmt::format("Invalid interval {}:{}-{} at line {}: the start must be below the end.",
                      chrom.name, item.start, item.end, line_no)));
    }
    if (item.end > chrom.length) {
      return fail_write(WriteError::invalid_input(
          fmt::format("Interval {}:{}-{} at line {} ends past the chromosome's length {}.",
                      chrom.name, item.start, item.end, line_no, chrom.length)));
    }
    if (item.start < prev_end_) {
      return fail_write(WriteError::invalid_input(fmt::format(
          "Interval {}:{}-{} at line {} starts before the end {} of the previous one: the lines "
          "of a chromosome must be ascending and not overlapping.",
          chrom.name, item.start, item.end, line_no, prev_end_)));
    }
    prev_end_ = item.end;
    summary_.add(item.end - item.start, item.value);
    for (std::size_t k = 0; k < levels_.size(); ++k) {
      if (levels_[k].abandoned) continue;
      // Full blocks leave at once, so that a long item cannot pile up records in memory.
      WriteResult<> flushed;
      auto emit = [&](const ZoomRecord& r) {
        ZoomLevelState& level = levels_[k];
        level.pending.push_back(r);
        if (level.pending.size() < items_per_slot_) return true;
        flushed = flush_zoom_block(k);
        return flushed.has_value() && !level.abandoned;
      };
      levels_[k].builder.add(chrom.id, chrom.length, item.start, item.end, item.value, emit);
      if (!flushed) return flushed;
    }
    pending_items_.push_back({item.start, item.end, item.value});
    if (pending_items_.size() == items_per_slot_) return flush_section();
    return {};
  }

  // Zoom blocks never span chromosomes: every level closes its record and block here.
  WriteResult<> end_chrom() {
    if (auto r = flush_section(); !r) return r;
    for (std::size_t k = 0; k < levels_.size(); ++k) {
      if (levels_[k].abandoned) continue;
      levels_[k].builder.finish([&](const ZoomRecord& r) {
        levels_[k].pending.push_back(r);
        return true;
      });
      while (!levels_[k].abandoned && !levels_[k].pending.empty()) {
        if (auto r = flush_zoom_block(k); !r) return r;
      }
    }
    return {};
  }

  WriteResult<> flush_section() {
    if (pending_items_.empty()) return {};
    auto job = pipeline_.next_job();
    if (!job) return io(fail(std::move(job.error())));
    (*job)->kind = BlockJob::Kind::data;
    (*job)->chrom_id = chroms_.back().id;
    (*job)->items.swap(pending_items_);
    pipeline_.submit(**job);
    return {};
  }

  // Sends the first items_per_slot records pending at level k as one block.
  WriteResult<> flush_zoom_block(std::size_t k) {
    ZoomLevelState& level = levels_[k];
    auto job = pipeline_.next_job();
    if (!job) return io(fail(std::move(job.error())));
    // Retiring older blocks may just have abandoned this level.
    if (level.abandoned) return {};
    (*job)->kind = BlockJob::Kind::zoom;
    (*job)->level = k;
    (*job)->chrom_id = chroms_.back().id;
    if (level.pending.size() <= items_per_slot_) {
      (*job)->records.swap(level.pending);
    } else {
      const auto cut = level.pending.begin() + items_per_slot_;
      (*job)->records.assign(level.pending.begin(), cut);
      level.pending.erase(level.pending.begin(), cut);
    }
    level.records += (*job)->records.size();
    pipeline_.submit(**job);
    return {};
  }

  // Called in submission order with a finished block.
  Result<> retire(BlockJob& job) {
    if (job.kind == BlockJob::Kind::data) {
      data_leaves_.push_back({job.chrom_id, job.items.front().start, job.chrom_id,
                              job.items.back().end, out_.position(), job.packed.size()});
      data_bytes_ += job.packed.size();
      max_inflated_ = std::max(max_inflated_, job.raw.size());
      return out_.write(job.packed);
    }
    ZoomLevelState& level = levels_[job.level];
    if (level.abandoned) return {};
    level.leaves.push_back({job.chrom_id, job.records.front().start, job.chrom_id,
                            job.records.back().end, level.spill->position(), job.packed.size()});
    level.bytes += job.packed.size();
    level.max_inflated = std::max(level.max_inflated, job.raw.size());
    if (level.bytes > std::max(data_bytes_, kAbandonFloorBytes)) {
      abandon(level);
      return {};
    }
    return level.spill->write(job.packed);
  }

  void abandon(ZoomLevelState& level) {
    level.abandoned = true;
    level.pending = {};
    level.leaves = {};
    level.spill.reset();
    level.spill_fd = UniqueFd();
  }

  WriteResult<> finish() {
    if (auto r = end_chrom(); !r) return r;
    if (auto r = io(pipeline_.drain()); !r) return r;
    for (ZoomLevelState& level : levels_) {
      if (level.abandoned) continue;
      if (auto r = io(level.spill->flush()); !r) return r;
    }
    std::vector<std::uint8_t> bytes;
    const std::uint64_t chrom_tree_offset = out_.position();
    append_chrom_tree(bytes, chrom_tree_offset, chroms_);
    const std::uint64_t index_offset = chrom_tree_offset + bytes.size();
    append_rtree(bytes, index_offset, data_leaves_, settings_.block_size, items_per_slot_);
    if (auto r = io(out_.write(bytes)); !r) return r;
    std::vector<ZoomHeaderEntry> zooms;
    for (std::size_t k : chosen_levels()) {
      auto entry = write_zoom_level(levels_[k]);
      if (!entry) return fail_write(std::move(entry.error()));
      zooms.push_back(*entry);
      max_inflated_ = std::max(max_inflated_, levels_[k].max_inflated);
    }
    std::uint8_t magic[4];
    store_u32(magic, kBigWigMagic);
    if (auto r = io(out_.write(magic)); !r) return r;
    if (auto r = io(out_.flush()); !r) return r;
    return io(write_all_at(fd_, front(chrom_tree_offset, index_offset, zooms), 0));
  }

  // A level is kept when its blocks take at most a quarter of the data's bytes (small reductions
  // of dense data barely shrink it, and a finer level would make the file a good deal larger
  // than other writers make it) and it has fewer blocks than the last level kept.
  std::vector<std::size_t> chosen_levels() const {
    std::vector<std::size_t> kept;
    std::size_t last_blocks = std::numeric_limits<std::size_t>::max();
    for (std::size_t k = 0; k < levels_.size() && kept.size() < settings_.max_zooms; ++k) {
      const ZoomLevelState& level = levels_[k];
      if (level.abandoned || level.leaves.empty() || level.bytes > data_bytes_ / 4) continue;
      if (level.leaves.size() >= last_blocks) continue;
      kept.push_back(k);
      last_blocks = level.leaves.size();
    }
    return kept;
  }

  WriteResult<ZoomHeaderEntry> write_zoom_level(ZoomLevelState& level) {
    const std::uint64_t data_offset = out_.position();
    std::uint8_t count[4];
    store_u32(count,
              static_cast<std::uint32_t>(std::min<std::uint64_t>(level.records, UINT32_MAX)));
    if (auto r = io(out_.write(count)); !r) return fail_write(std::move(r.error()));
    if (auto r = io(out_.copy_from(level.spill_fd.get(), 0, level.bytes)); !r) {
      return fail_write(std::move(r.error()));
    }
    for (IndexLeaf& leaf : level.leaves) leaf.offset += data_offset + 4;
    const std::uint64_t index_offset = out_.position();
    std::vector<std::uint8_t> bytes;
    append_rtree(bytes, index_offset, level.leaves, settings_.block_size, items_per_slot_);
    if (auto r = io(out_.write(bytes)); !r) return fail_write(std::move(r.error()));
    return ZoomHeaderEntry{level.builder.reduction(), data_offset, index_offset};
  }

  // Header, zoom headers, total summary and section count.
  std::vector<std::uint8_t> front(std::uint64_t chrom_tree_offset, std::uint64_t index_offset,
                                  const std::vector<ZoomHeaderEntry>& zooms) const {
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
    sink.u64(summary_.bases);
    sink.f64(summary_.min);
    sink.f64(summary_.max);
    sink.f64(summary_.sum);
    sink.f64(summary_.sum_squares);
    sink.u64(data_leaves_.size());
    return bytes;
  }

  int fd_;
  const WriterSettings& settings_;
  std::uint32_t items_per_slot_;
  std::size_t zoom_slots_ = 0;
  std::uint64_t summary_offset_ = 0;
  std::uint64_t data_offset_ = 0;
  OutputStream out_;
  std::vector<ChromTreeEntry> chroms_;  // chromosomes with data, in input (= name) order
  std::uint32_t prev_end_ = 0;
  std::vector<SectionItem> pending_items_;
  std::vector<ZoomLevelState> levels_;
  std::vector<IndexLeaf> data_leaves_;
  std::uint64_t data_bytes_ = 0;
  std::size_t max_inflated_ = 0;
  Summary summary_;
  // Last member: destroyed first, it waits for blocks still in work on the buffers above.
  BlockPipeline pipeline_;
};

}  // namespace

Writer::Writer(int fd, WriterSettings settings) : fd_(fd), settings_(std::move(settings)) {}

WriteResult<> Writer::write(const ChromSizes& sizes, LineSource& lines, TaskRuntime runtime) && {
  WriteResult<> result;
  {
    FileBuilder builder(fd_, settings_, runtime);
    result = builder.run(sizes, lines);
  }
  runtime.shutdown();
  return result;
}

}  // namespace platform::bigwig

#include "platform/bigwig/block_maker.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace platform::bigwig {

BlockMaker::BlockMaker(const ChromSizes& sizes, LineSource& lines, std::uint32_t items_per_slot,
                       std::size_t batch_entries, std::span<const std::uint32_t> reductions,
                       std::span<const std::atomic<bool>> abandoned)
    : sizes_(sizes),
      lines_(lines),
      items_per_slot_(items_per_slot),
      batch_entries_(batch_entries),
      abandoned_(abandoned) {
  levels_.reserve(reductions.size());
  for (std::uint32_t reduction : reductions) levels_.emplace_back(reduction);
}

WriteResult<std::optional<BlockBatch>> BlockMaker::next() {
  BlockBatch batch;
  bool full_block = false;
  while (true) {
    while (!made_.empty() && !full_block && batch.entries < batch_entries_) {
      Block& block = made_.front();
      const std::size_t entries = block.items.size() + block.records.size();
      batch.entries += entries;
      full_block = entries == items_per_slot_;
      batch.blocks.push_back(std::move(block));
      made_.pop_front();
    }
    if (full_block || batch.entries >= batch_entries_) return batch;
    if (ended_) {
      if (batch.blocks.empty()) return std::nullopt;
      return batch;
    }
    auto more = step();
    if (!more) return fail_write(std::move(more.error()));
    ended_ = !*more;
  }
}

WriteResult<bool> BlockMaker::step() {
  if (open_) {
    continue_item();
    return true;
  }
  auto more = lines_.next(line_);
  if (!more) return fail_write(WriteError::io(more.error()));
  if (!*more) {
    if (!chroms_.empty()) end_chrom();
    return false;
  }
  ++line_no_;
  BedGraphLine item;
  const auto kind = parse_bedgraph_line(line_, item);
  if (!kind) {
    return fail_write(WriteError::invalid_input(
        fmt::format("Invalid bedGraph line {}: {}.", line_no_, kind.error())));
  }
  if (*kind == LineKind::skip) return true;
  if (chroms_.empty() || item.chrom != chroms_.back().name) {
    if (auto r = begin_chrom(item.chrom); !r) return fail_write(std::move(r.error()));
  }
  if (auto r = check_item(item); !r) return fail_write(std::move(r.error()));
  prev_end_ = item.end;
  summary_.add(item.end - item.start, item.value);
  item_ = {item.start, item.end, item.value};
  open_ = true;
  open_level_ = 0;
  open_pos_ = item.start;
  continue_item();
  return true;
}

WriteResult<> BlockMaker::begin_chrom(std::string_view name) {
  if (!chroms_.empty()) {
    if (name <= std::string_view(chroms_.back().name)) {
      return fail_write(WriteError::invalid_input(fmt::format(
          "Chromosome {} at line {} comes after {}: the lines of each chromosome must come "
          "together, the chromosomes in increasing byte order of their names.",
          name, line_no_, chroms_.back().name)));
    }
    end_chrom();
  }
  if (name.find('\0') != std::string_view::npos) {
    return fail_write(WriteError::invalid_input(
        fmt::format("The chromosome name at line {} contains a NUL character.", line_no_)));
  }
  const auto found = sizes_.find(std::string(name));
  if (found == sizes_.end()) {
    return fail_write(WriteError::invalid_chromosome(
        fmt::format("Chromosome {} at line {} is not in the chromosome sizes.", name, line_no_)));
  }
  chroms_.push_back({std::string(name), static_cast<std::uint32_t>(chroms_.size()), found->second});
  prev_end_ = 0;
  return {};
}

WriteResult<> BlockMaker::check_item(const BedGraphLine& item) {
  const ChromTreeEntry& chrom = chroms_.back();
  if (item.start >= item.end) {
    return fail_write(WriteError::invalid_input(
        fmt::format("Invalid interval {}:{}-{} at line {}: the start must be below the end.",
                    chrom.name, item.start, item.end, line_no_)));
  }
  if (item.end > chrom.length) {
    return fail_write(WriteError::invalid_input(
        fmt::format("Interval {}:{}-{} at line {} ends past the chromosome's length {}.",
                    chrom.name, item.start, item.end, line_no_, chrom.length)));
  }
  if (item.start < prev_end_) {
    return fail_write(WriteError::invalid_input(fmt::format(
        "Interval {}:{}-{} at line {} starts before the end {} of the previous one: the lines "
        "of a chromosome must be ascending and not overlapping.",
        chrom.name, item.start, item.end, line_no_, prev_end_)));
  }
  return {};
}

void BlockMaker::continue_item() {
  const std::uint32_t id = chroms_.back().id;
  const std::uint32_t length = chroms_.back().length;
  const SectionItem item = item_;
  std::uint32_t pos = open_pos_;
  for (std::size_t k = open_level_; k < levels_.size(); ++k, pos = item.start) {
    Level& level = levels_[k];
    if (!usable(level, k)) continue;
    // A full block leaves at once, and the item waits until it has gone into a batch, so that a
    // long item cannot pile up records in memory.
    pos = level.builder.add(id, length, pos, item.end, item.value, [&](const ZoomRecord& r) {
      level.pending.push_back(r);
      if (level.pending.size() < items_per_slot_) return true;
      make_zoom_block(k);
      return false;
    });
    if (pos < item.end) {
      open_level_ = k;
      open_pos_ = pos;
      return;
    }
  }
  open_ = false;
  pending_items_.push_back(item);
  if (pending_items_.size() == items_per_slot_) make_section();
}

// Every level closes its record and block here.
void BlockMaker::end_chrom() {
  make_section();
  for (std::size_t k = 0; k < levels_.size(); ++k) {
    Level& level = levels_[k];
    if (!usable(level, k)) continue;
    level.builder.finish([&](const ZoomRecord& r) {
      level.pending.push_back(r);
      return true;
    });
    while (!level.pending.empty()) make_zoom_block(k);
  }
}

bool BlockMaker::usable(Level& level, std::size_t k) {
  if (!level.dropped && abandoned_[k].load(std::memory_order_acquire)) {
    level.dropped = true;
    level.pending = {};
  }
  return !level.dropped;
}

void BlockMaker::make_section() {
  if (pending_items_.empty()) return;
  Block& block = made_.emplace_back();
  block.kind = Block::Kind::data;
  block.chrom_id = chroms_.back().id;
  block.start = pending_items_.front().start;
  block.end = pending_items_.back().end;
  // Copied at its size: the pending list keeps its room for the next section.
  block.items.assign(pending_items_.begin(), pending_items_.end());
  pending_items_.clear();
}

// The first items_per_slot records pending at level k make one block.
void BlockMaker::make_zoom_block(std::size_t k) {
  Level& level = levels_[k];
  const auto cut = level.pending.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                               level.pending.size(), items_per_slot_));
  Block& block = made_.emplace_back();
  block.kind = Block::Kind::zoom;
  block.level = k;
  block.chrom_id = chroms_.back().id;
  block.records.assign(level.pending.begin(), cut);
  block.start = block.records.front().start;
  block.end = block.records.back().end;
  level.pending.erase(level.pending.begin(), cut);
  level.records += block.records.size();
}

}  // namespace platform::bigwig

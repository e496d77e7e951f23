/*
 * Reads bedGraph lines one at a time, checks them, and groups their items into data sections and
 * each zoom level's records into zoom blocks, collected in made_ until they leave in batches.
 * next() calls step() until batch_cut() finds a batch's worth, then take_made() moves the leading
 * blocks and their items and records into the caller's batch. When a zoom block fills, an item can
 * stay open; continue_item() resumes it at the saved level and position before any new line is
 * read. A change of chromosome, or the end of the input, closes every level's record and blocks
 * through end_chrom().
 */
#include "platform/bigwig/block_maker.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace platform::bigwig {

BlockMaker::BlockMaker(const ChromSizes& sizes, LineSource& lines, std::uint32_t items_per_slot,
                       std::size_t batch_entries, std::span<const std::uint32_t> reductions,
                       std::span<const std::atomic<bool>> abandoned)
    : sizes_(sizes),
      lines_(lines),
      header_lines_(lines.header_lines()),
      items_per_slot_(items_per_slot),
      batch_entries_(batch_entries),
      abandoned_(abandoned) {
  // The name bytes of all known chromosomes are an upper bound for the table, since only
  // chromosomes that have data are added to it.
  std::size_t name_bytes = 0;
  for (const auto& [name, length] : sizes) name_bytes += name.size();
  chroms_.reserve(sizes.size(), name_bytes);
  levels_.reserve(reductions.size());
  for (std::uint32_t reduction : reductions) levels_.emplace_back(reduction);
}

WriteResult<bool> BlockMaker::next(BlockBatch& batch) {
  while (true) {
    if (const std::size_t cut = batch_cut(); cut > 0) {
      take_made(cut, batch);
      return true;
    }
    // After the input ends, blocks still go out through batch_cut first; whatever remains then
    // leaves as one last batch, however small.
    if (ended_) {
      if (made_.blocks.empty()) return false;
      take_made(made_.blocks.size(), batch);
      return true;
    }
    auto more = step();
    if (!more) return fail_write(std::move(more.error()));
    ended_ = !*more;
  }
}

std::size_t BlockMaker::batch_cut() const {
  // Example with items_per_slot_ 1024: blocks of 10, 1024 and 5 entries, with made_full_ set, give
  // a cut of 2, so the full block leaves together with the small block before it.
  if (!made_full_ && made_.entries() < batch_entries_) return 0;
  std::size_t entries = 0;
  for (std::size_t i = 0; i < made_.blocks.size(); ++i) {
    entries += made_.blocks[i].count;
    if (made_.blocks[i].count == items_per_slot_ || entries >= batch_entries_) return i + 1;
  }
  return made_.blocks.size();
}

void BlockMaker::take_made(std::size_t cut, BlockBatch& batch) {
  batch.blocks.clear();
  batch.items.clear();
  batch.records.clear();
  // Swapping the whole lists gives made_ the batch's cleared lists, so both sides keep their
  // allocated room.
  if (cut == made_.blocks.size()) {
    std::swap(batch.blocks, made_.blocks);
    std::swap(batch.items, made_.items);
    std::swap(batch.records, made_.records);
    made_full_ = false;
    return;
  }
  // The blocks' items and records lie in block order: the first blocks own the lists' fronts.
  std::size_t items = 0, records = 0;
  // Data blocks index into items and zoom blocks into records, so the moved amounts are counted
  // separately.
  for (std::size_t i = 0; i < cut; ++i) {
    const Block& block = made_.blocks[i];
    (block.kind == Block::Kind::data ? items : records) += block.count;
  }
  const auto move_front = [](auto& from, auto& to, std::size_t n) {
    const auto end = from.begin() + static_cast<std::ptrdiff_t>(n);
    to.assign(from.begin(), end);
    from.erase(from.begin(), end);
  };
  move_front(made_.blocks, batch.blocks, cut);
  move_front(made_.items, batch.items, items);
  move_front(made_.records, batch.records, records);
  made_full_ = false;
  // The blocks left behind now index shorter lists, so their `first` drops by what was moved;
  // made_full_ is recounted because the full block may have left.
  for (Block& block : made_.blocks) {
    block.first -= block.kind == Block::Kind::data ? items : records;
    made_full_ = made_full_ || block.count == items_per_slot_;
  }
}

WriteResult<bool> BlockMaker::step() {
  // An open item is finished before the next line, so sections and zoom blocks keep the input
  // order.
  if (open_) {
    continue_item();
    return true;
  }
  auto more = lines_.next(line_);
  if (!more) return fail_write(WriteError::io(more.error()));
  if (!*more) {
    // With no data line at all there is no chromosome to close.
    if (!chroms_.empty()) end_chrom();
    return false;
  }
  ++line_no_;
  BedGraphLine item;
  const auto kind = parse_bedgraph_line(line_, item, header_lines_);
  if (!kind) {
    return fail_write(WriteError::invalid_input(
        fmt::format("Invalid bedGraph line {}: {}.", line_no_, kind.error())));
  }
  // Skipped lines still count in line_no_, so error messages give true line numbers.
  if (*kind == LineKind::skip) return true;
  if (chroms_.empty() || item.chrom != chrom_name()) {
    if (auto r = begin_chrom(item.chrom); !r) return fail_write(std::move(r.error()));
  }
  if (auto r = check_item(item); !r) return fail_write(std::move(r.error()));
  prev_end_ = item.end;
  summary_.add(item.end - item.start, item.value);
  item_ = {item.start, item.end, item.value};
  open_ = true;
  // A new item goes to every zoom level, starting at the first level and at its own start.
  open_level_ = 0;
  open_pos_ = item.start;
  continue_item();
  return true;
}

WriteResult<> BlockMaker::begin_chrom(std::string_view name) {
  if (!chroms_.empty()) {
    // The comparison is bytewise; it rejects a chromosome that comes back after another as well as
    // any name that sorts lower.
    if (name <= chrom_name()) {
      return fail_write(WriteError::invalid_input(fmt::format(
          "Chromosome {} at line {} comes after {}: the lines of each chromosome must come "
          "together, the chromosomes in increasing byte order of their names.",
          name, line_no_, chrom_name())));
    }
    end_chrom();
  }
  if (name.find('\0') != std::string_view::npos) {
    return fail_write(WriteError::invalid_input(
        fmt::format("The chromosome name at line {} contains a NUL character.", line_no_)));
  }
  const auto found = sizes_.find(name);
  if (found == sizes_.end()) {
    return fail_write(WriteError::invalid_chromosome(
        fmt::format("Chromosome {} at line {} is not in the chromosome sizes.", name, line_no_)));
  }
  chroms_.add(name, found->second);
  // Resetting the previous end lets the first interval of each chromosome start at 0.
  prev_end_ = 0;
  return {};
}

WriteResult<> BlockMaker::check_item(const BedGraphLine& item) {
  if (item.start >= item.end) {
    return fail_write(WriteError::invalid_input(
        fmt::format("Invalid interval {}:{}-{} at line {}: the start must be below the end.",
                    chrom_name(), item.start, item.end, line_no_)));
  }
  if (item.end > chrom_length()) {
    return fail_write(WriteError::invalid_input(
        fmt::format("Interval {}:{}-{} at line {} ends past the chromosome's length {}.",
                    chrom_name(), item.start, item.end, line_no_, chrom_length())));
  }
  // An interval that starts exactly at the previous end passes; only overlaps and descending order
  // fail.
  if (item.start < prev_end_) {
    return fail_write(WriteError::invalid_input(fmt::format(
        "Interval {}:{}-{} at line {} starts before the end {} of the previous one: the lines "
        "of a chromosome must be ascending and not overlapping.",
        chrom_name(), item.start, item.end, line_no_, prev_end_)));
  }
  return {};
}

void BlockMaker::continue_item() {
  const std::uint32_t id = chrom_id();
  const std::uint32_t length = chrom_length();
  const SectionItem item = item_;
  std::uint32_t pos = open_pos_;
  // Only the level being resumed continues from open_pos_; the increment step makes each later
  // level start from the item's start again.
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
    // A position below the item's end means the level paused after making a block, so the level
    // and position are saved for the next step.
    if (pos < item.end) {
      open_level_ = k;
      open_pos_ = pos;
      return;
    }
  }
  // The item joins its section only once every usable level has taken all of it; a section closes
  // as soon as it holds items_per_slot_ items.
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
    // The callback always accepts here, and the loop then cuts pending into blocks of at most
    // items_per_slot_ records, the last one possibly shorter.
    level.builder.finish([&](const ZoomRecord& r) {
      level.pending.push_back(r);
      return true;
    });
    while (!level.pending.empty()) make_zoom_block(k);
  }
}

bool BlockMaker::usable(Level& level, std::size_t k) {
  // Once an abandonment is seen, the level stays dropped; assigning an empty vector also frees the
  // pending records' memory.
  if (!level.dropped && abandoned_[k].load(std::memory_order_acquire)) {
    level.dropped = true;
    level.pending = {};
  }
  return !level.dropped;
}

void BlockMaker::make_section() {
  if (pending_items_.empty()) return;
  Block& block = made_.blocks.emplace_back();
  block.kind = Block::Kind::data;
  block.chrom_id = chrom_id();
  block.start = pending_items_.front().start;
  block.end = pending_items_.back().end;
  // `first` points into made_.items; take_made lowers it when it moves earlier blocks out.
  block.first = made_.items.size();
  block.count = pending_items_.size();
  made_.items.insert(made_.items.end(), pending_items_.begin(), pending_items_.end());
  made_full_ = made_full_ || block.count == items_per_slot_;
  pending_items_.clear();
}

// The first items_per_slot records pending at level k make one block.
void BlockMaker::make_zoom_block(std::size_t k) {
  Level& level = levels_[k];
  // min covers the shorter last block that end_chrom makes from leftover records.
  const std::size_t count = std::min<std::size_t>(level.pending.size(), items_per_slot_);
  const auto cut = level.pending.begin() + static_cast<std::ptrdiff_t>(count);
  Block& block = made_.blocks.emplace_back();
  block.kind = Block::Kind::zoom;
  block.level = k;
  block.chrom_id = chrom_id();
  block.start = level.pending.front().start;
  block.end = (cut - 1)->end;
  block.first = made_.records.size();
  block.count = count;
  made_.records.insert(made_.records.end(), level.pending.begin(), cut);
  made_full_ = made_full_ || count == items_per_slot_;
  level.pending.erase(level.pending.begin(), cut);
  level.records += count;
}

}  // namespace platform::bigwig

// Turning a stream of bedGraph lines into data sections and zoom blocks, batch by batch, while
// checking the input rules; the writer's reading side.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bigwig/bedgraph_line.hpp"
#include "platform/bigwig/block_pipeline.hpp"
#include "platform/bigwig/index_write.hpp"
#include "platform/bigwig/summary.hpp"
#include "platform/bigwig/writer.hpp"
#include "platform/bigwig/zoom_builder.hpp"

namespace platform::bigwig {

class BlockMaker {
 public:
  // Blocks hold up to `items_per_slot` items or records; `reductions` are the zoom level
  // candidates; `abandoned[k]` is set (by the side that retires blocks) once level k will not be
  // kept, after which its blocks are no longer made.
  BlockMaker(const ChromSizes& sizes, LineSource& lines, std::uint32_t items_per_slot,
             std::size_t batch_entries, std::span<const std::uint32_t> reductions,
             std::span<const std::atomic<bool>> abandoned);

  // Fills `batch` with the next blocks, in the order they close, up to the first full block or
  // until they hold `batch_entries` items and records in all (fewer than batch_entries +
  // items_per_slot), or to the end of the input; false once every block has been made. A full
  // block is work enough to hand to another thread alone; the small blocks of short chromosomes
  // are gathered. Neither sections nor zoom blocks span chromosomes. The batch's lists keep their
  // room: refilling a written batch is much cheaper than allocating its lists afresh.
  WriteResult<bool> next(BlockBatch& batch);

  // The chromosomes with data, in input (= name) order, numbered from 0.
  const ChromTable& chroms() const { return chroms_; }
  // The total summary of all items.
  const Summary& summary() const { return summary_; }
  // Records made at zoom level k.
  std::uint64_t records(std::size_t k) const { return levels_[k].records; }

 private:
  // The chromosome of the lines being read (chroms_ is not empty).
  std::uint32_t chrom_id() const { return static_cast<std::uint32_t>(chroms_.size() - 1); }
  std::string_view chrom_name() const { return chroms_.name(chrom_id()); }
  std::uint32_t chrom_length() const { return chroms_.length(chrom_id()); }

  struct Level {
    explicit Level(std::uint32_t reduction) : builder(reduction) {}

    ZoomBuilder builder;
    bool dropped = false;             // seen abandoned: no more records are made
    std::vector<ZoomRecord> pending;  // records of the block being filled
    std::uint64_t records = 0;
  };

  // Makes at least one more block or takes one more line; false at the end of the input.
  WriteResult<bool> step();
  WriteResult<> begin_chrom(std::string_view name);
  WriteResult<> check_item(const BedGraphLine& item);
  // Adds the open item to the zoom levels and its section, pausing after each zoom block made;
  // the item stays open until it is added everywhere.
  void continue_item();
  void end_chrom();
  bool usable(Level& level, std::size_t k);
  void make_section();
  void make_zoom_block(std::size_t k);
  // How many of the blocks made lead the next batch; 0 while they are not yet a batch's worth.
  std::size_t batch_cut() const;
  // Moves the first `cut` blocks made, with their items and records, into `batch`.
  void take_made(std::size_t cut, BlockBatch& batch);

  const ChromSizes& sizes_;
  LineSource& lines_;
  const HeaderLines header_lines_;
  std::uint32_t items_per_slot_;
  std::size_t batch_entries_;
  std::span<const std::atomic<bool>> abandoned_;
  std::vector<Level> levels_;
  std::string line_;
  std::uint64_t line_no_ = 0;
  // The chromosomes with data; the last is the one of the lines being read.
  ChromTable chroms_;
  std::uint32_t prev_end_ = 0;
  Summary summary_;
  std::vector<SectionItem> pending_items_;
  // The item being added: it goes to zoom level open_level_ from open_pos_ on.
  bool open_ = false;
  SectionItem item_;
  std::size_t open_level_ = 0;
  std::uint32_t open_pos_ = 0;
  bool ended_ = false;
  BlockBatch made_;         // blocks made and not yet in a batch
  bool made_full_ = false;  // one of them is full
};

}  // namespace platform::bigwig

#include "orsimo/src/outputs/sorted_regions.hpp"

#include <string_view>

#include <fmt/format.h>

#include "orsimo/src/regions/coordinates.hpp"
#include "orsimo/src/reorder/groups.hpp"
#include "platform/fs/buffered_writer.hpp"

namespace orsimo {

namespace {

constexpr std::string_view kHeader =
    "#chrom\tstart\tend\tname\tscore\tstrand\tthickStart\tthickEnd\titemRgb\tblockCount\t"
    "blockSizes\tblockStarts\tQuarnel_group\n";

// Rows of about a hundred bytes: one system call per some tens of them.
constexpr std::size_t kBufferBytes = 8192;

// a - b exactly: the difference of two coordinates may lie outside the 64-bit range.
void append_difference(std::string& text, std::int64_t a, std::int64_t b) {
  if (a >= b) {
    fmt::format_to(std::back_inserter(text), "{}", base_count(b, a));
  } else {
    fmt::format_to(std::back_inserter(text), "-{}", base_count(a, b));
  }
}

// The comma-joined block sizes and block starts (relative to `start`) of one region.
void block_lists(const Region& region, std::int64_t start, std::string& sizes,
                 std::string& starts) {
  sizes.clear();
  starts.clear();
  for (std::size_t b = 0; b < region.blocks.size(); ++b) {
    if (b > 0) {
      sizes.push_back(',');
      starts.push_back(',');
    }
    append_difference(sizes, region.blocks[b].end, region.blocks[b].start);
    append_difference(starts, region.blocks[b].start, start);
  }
}

}  // namespace

platform::Result<> write_sorted_regions(platform::AtomicOutput& file, const ScoreMatrix& matrix) {
  platform::BufferedWriter out(file.fd(), kBufferBytes);
  out.put(kHeader);

  const std::vector<std::string> labels = row_group_labels(matrix);
  std::size_t next_label = 0;
  std::string_view label;
  std::string sizes;
  std::string starts;
  for (std::size_t r = 0; r < matrix.rows() && out.status(); ++r) {
    const Region& region = matrix.regions[r];
    // A new run of rows of one group takes the next label; an exhausted list gives "".
    if (r == 0 || region.group != matrix.regions[r - 1].group) {
      label = next_label < labels.size() ? std::string_view(labels[next_label]) : "";
      ++next_label;
    }
    const std::int64_t start = region.blocks.front().start;
    const std::int64_t end = region.blocks.back().end;
    block_lists(region, start, sizes, starts);

    out.put(region.chrom);
    out.put('\t');
    out.put_decimal(start);
    out.put('\t');
    out.put_decimal(end);
    out.put('\t');
    out.put(region.name);
    out.put('\t');
    out.put(region.score);
    out.put('\t');
    out.put(region.strand);
    out.put('\t');
    out.put_decimal(start);
    out.put('\t');
    out.put_decimal(end);
    out.put("\t0\t");
    out.put_decimal(region.blocks.size());
    out.put('\t');
    out.put(sizes);
    out.put('\t');
    out.put(starts);
    out.put('\t');
    out.put(label);
    out.put('\n');
  }
  return out.flush();
}

}  // namespace orsimo

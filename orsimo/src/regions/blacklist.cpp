/*
 * Reads a blacklist file into per-chromosome interval lists and drops the regions whose blocks
 * meet any of them. Each line that is not a header gives its first three tab fields as chromosome,
 * start and end, and the interval is appended to that chromosome's list. Once the whole file is
 * read, each list is sorted and merged, which the binary-search overlap test relies on.
 * filter_blacklisted looks up each region's chromosome under its own name, then under its alias
 * with "chr" added or removed, and keeps the region only if none of its blocks overlaps.
 */
#include "orsimo/src/regions/blacklist.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/fs/line_reader.hpp"
#include "platform/text/fields.hpp"
#include "platform/text/parse_number.hpp"
#include "platform/text/utf8.hpp"

namespace orsimo {
namespace {

using platform::Error;
using platform::Result;

// Empty lines, '#' comments and lines starting with track or browser carry no interval.
bool is_skipped_line(std::string_view line) {
  return line.empty() || line.starts_with('#') || line.starts_with("track") ||
         line.starts_with("browser");
}

// A line with fewer than three tab-separated fields is skipped; fields after the third are not
// looked at.
Result<> add_blacklist_line(std::string_view line, Blacklist& blacklist) {
  std::string_view fields[3];
  if (!platform::first_tab_fields(line, fields)) return {};
  // A start or end that is not a whole 64-bit number fails the whole read, giving the parser's
  // message and which field was bad.
  const auto start = platform::parse_i64(fields[1]);
  if (!start)
    return platform::fail(Error(std::string(start.error())).context("bad blacklist start"));
  const auto end = platform::parse_i64(fields[2]);
  if (!end) return platform::fail(Error(std::string(end.error())).context("bad blacklist end"));
  // Empty or reversed intervals, such as 100 100 or 200 100, are dropped silently instead of
  // failing.
  if (*start >= *end) return {};
  auto list = blacklist.find(fields[0]);
  // Looking up by view first means a chromosome already seen costs no string copy; only a new
  // chromosome allocates its key.
  if (list == blacklist.end()) list = blacklist.try_emplace(std::string(fields[0])).first;
  list->second.push_back({*start, *end});
  return {};
}

// Sorts by start and joins overlapping and touching intervals.
void merge_intervals(std::vector<Interval>& intervals) {
  std::stable_sort(intervals.begin(), intervals.end(),
                   [](const Interval& a, const Interval& b) { return a.start < b.start; });
  std::vector<Interval> merged;
  merged.reserve(intervals.size());
  for (const Interval& interval : intervals) {
    // Touching intervals join because the test is <=: [0,10) and [10,20) become [0,20). A
    // contained one, such as [5,8) after [0,10), leaves [0,10) through the max.
    if (!merged.empty() && interval.start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, interval.end);
    } else {
      merged.push_back(interval);
    }
  }
  intervals = std::move(merged);
}

// The intervals of the file, merged per chromosome.
Result<Blacklist> read_intervals(const std::string& path) {
  auto reader = platform::LineReader::open(path);
  if (!reader) {
    return platform::fail(
        std::move(reader.error())
            .context(fmt::format("opening blacklist {}", platform::lossy_utf8(path))));
  }
  Blacklist blacklist;
  std::string buffer;
  // Lines are numbered from 1 only so that a read error can name its line.
  for (std::size_t number = 1;; ++number) {
    auto more = reader->next(buffer);
    if (!more) {
      return platform::fail(
          std::move(more.error()).context(fmt::format("blacklist line {}", number)));
    }
    // A false value means end of file; an error was handled above.
    if (!*more) break;
    const std::string_view line = platform::strip_line_end(buffer);
    if (is_skipped_line(line)) continue;
    if (auto added = add_blacklist_line(line, blacklist); !added) {
      return platform::fail(std::move(added.error()));
    }
  }
  // Merging waits until every line is read, because one chromosome's intervals may appear anywhere
  // in the file.
  for (auto& [chrom, intervals] : blacklist) merge_intervals(intervals);
  return blacklist;
}

// Whether the block [start, end) meets an interval of the sorted, merged list.
bool overlaps(const std::vector<Interval>& intervals, const Interval& block) {
  // Ends rise with starts in a merged list, so end <= block.start holds for a prefix. With
  // [0,10),[20,30) and block [10,20), first is [20,30) and 20 < 20 fails, so there is no overlap.
  // Block [5,25) finds [0,10), and 0 < 25 means it overlaps.
  const auto first = std::partition_point(intervals.begin(), intervals.end(),
                                          [&](const Interval& i) { return i.end <= block.start; });
  return first != intervals.end() && first->start < block.end;
}

const std::vector<Interval>* intervals_of(const Blacklist& blacklist, std::string_view chrom) {
  // The chromosome's own name wins: "chr1" uses the "1" list only when no "chr1" list exists.
  if (auto own = blacklist.find(chrom); own != blacklist.end()) return &own->second;
  if (auto alias = blacklist.find(blacklist_alias(chrom)); alias != blacklist.end()) {
    return &alias->second;
  }
  return nullptr;
}

}  // namespace

Result<Blacklist> read_blacklist(const std::string& path) {
  auto blacklist = read_intervals(path);
  if (!blacklist) {
    // This adds the file context above the "opening blacklist" or line context that read_intervals
    // already gave.
    return platform::fail(
        std::move(blacklist.error())
            .context(fmt::format("Loading blacklist {}", platform::lossy_utf8(path))));
  }
  return blacklist;
}

std::size_t interval_count(const Blacklist& blacklist) {
  std::size_t count = 0;
  for (const auto& [chrom, intervals] : blacklist) count += intervals.size();
  return count;
}

std::string blacklist_alias(std::string_view chrom) {
  // "chr1" becomes "1" and "1" becomes "chr1"; "chr" alone becomes an empty name.
  if (chrom.starts_with("chr")) return std::string(chrom.substr(3));
  return fmt::format("chr{}", chrom);
}

std::vector<Region> filter_blacklisted(std::vector<Region> regions, const Blacklist& blacklist) {
  std::vector<Region> kept;
  kept.reserve(regions.size());
  // Regions come grouped by chromosome, so the last lookup nearly always answers the next one.
  std::string last_chrom;
  // A separate flag is needed because a region's chromosome may be empty, so an empty last_chrom
  // cannot mean nothing was looked up yet.
  bool looked_up = false;
  const std::vector<Interval>* intervals = nullptr;
  for (Region& region : regions) {
    if (!looked_up || last_chrom != region.chrom) {
      intervals = intervals_of(blacklist, region.chrom);
      last_chrom = region.chrom;
      looked_up = true;
    }
    // A chromosome with no list keeps all its regions; otherwise one overlapping block drops the
    // whole region.
    const bool dropped = intervals && std::any_of(region.blocks.begin(), region.blocks.end(),
                                                  [&](const Interval& block) {
                                                    return overlaps(*intervals, block);
                                                  });
    if (!dropped) kept.push_back(std::move(region));
  }
  return kept;
}

}  // namespace orsimo

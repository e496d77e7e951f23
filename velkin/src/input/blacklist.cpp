#include "velkin/src/input/blacklist.hpp"

#include <algorithm>

#include "platform/fs/line_reader.hpp"
#include "platform/text/fields.hpp"
#include "platform/text/parse_number.hpp"
#include "platform/text/utf8.hpp"

namespace velkin {
namespace {

using platform::fail;
using platform::Result;

// Lines that are empty, start with '#' or hold only white space carry no interval. Only a line
// that starts with white space can be all white space, so most lines are decided at their first
// character.
bool is_skipped(std::string_view line) {
  if (line.empty() || line.front() == '#') return true;
  return platform::white_space_length(line, 0) != 0 && platform::trim_white_space(line).empty();
}

// A malformed position does not drop the line: it reads as 0.
std::uint32_t position_or_zero(std::string_view field) {
  return platform::parse_u32(field).value_or(0);
}

// Adds the interval of one line when it has the three tab-separated fields; extra fields are
// ignored and nothing is trimmed.
void add_line(Blacklist& blacklist, std::string_view line) {
  std::string_view fields[3];
  if (!platform::first_tab_fields(line, fields)) return;
  blacklist.add(std::string(fields[0]), {position_or_zero(fields[1]), position_or_zero(fields[2])});
}

}  // namespace

void Blacklist::add(std::string chrom, BlacklistInterval interval) {
  by_chrom_[std::move(chrom)].intervals.push_back(interval);
}

void Blacklist::finish() {
  for (auto& [chrom, list] : by_chrom_) {
    std::stable_sort(
        list.intervals.begin(), list.intervals.end(),
        [](const BlacklistInterval& a, const BlacklistInterval& b) { return a.start < b.start; });
    list.max_end.resize(list.intervals.size());
    std::uint32_t running = 0;
    for (std::size_t i = 0; i < list.intervals.size(); ++i) {
      running = std::max(running, list.intervals[i].end);
      list.max_end[i] = running;
    }
  }
}

std::span<const BlacklistInterval> Blacklist::intervals(std::string_view chrom) const {
  const auto found = by_chrom_.find(chrom);
  if (found == by_chrom_.end()) return {};
  return found->second.intervals;
}

// The first interval whose running maximal end passes `start` is itself the first one (in start
// order) that ends after `start`; every later interval begins no earlier, so the query overlaps
// something exactly when that interval begins before `end`.
bool Blacklist::overlaps(std::string_view chrom, std::uint32_t start, std::uint32_t end) const {
  if (by_chrom_.empty()) return false;
  const auto found = by_chrom_.find(chrom);
  if (found == by_chrom_.end()) return false;
  const ChromIntervals& list = found->second;
  const auto first = std::partition_point(list.max_end.begin(), list.max_end.end(),
                                          [start](std::uint32_t e) { return e <= start; });
  if (first == list.max_end.end()) return false;
  return list.intervals[static_cast<std::size_t>(first - list.max_end.begin())].start < end;
}

Result<Blacklist> read_blacklist(const std::string& path) {
  auto reader = platform::LineReader::open(path);
  if (!reader) {
    return fail(
        std::move(reader.error()).context(fmt::format("opening {}", platform::lossy_utf8(path))));
  }
  Blacklist blacklist;
  std::string line;
  while (true) {
    auto more = reader->next(line);
    if (!more) return fail(std::move(more.error()));
    if (!*more) break;
    if (!is_skipped(line)) add_line(blacklist, line);
  }
  blacklist.finish();
  return blacklist;
}

}  // namespace velkin

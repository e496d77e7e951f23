// Excluded intervals of the coverage track: read from a tab-separated file, tested per fragment.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/container/text_map.hpp"
#include "platform/error/error.hpp"

namespace velkin {

struct BlacklistInterval {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// Per chromosome, the intervals as read (neither merged nor checked), sorted stably by start.
class Blacklist {
 public:
  bool empty() const { return by_chrom_.empty(); }
  // Whether [start, end) overlaps an interval of `chrom`.
  bool overlaps(std::string_view chrom, std::uint32_t start, std::uint32_t end) const;

  // The intervals of `chrom` in their sorted order (empty when it has none).
  std::span<const BlacklistInterval> intervals(std::string_view chrom) const;

  // Appends an interval; call finish() once all are added.
  void add(std::string chrom, BlacklistInterval interval);
  void finish();

 private:
  struct ChromIntervals {
    std::vector<BlacklistInterval> intervals;  // sorted by start
    std::vector<std::uint32_t> max_end;        // running maximum of the ends, for early skips
  };
  platform::TextMap<ChromIntervals> by_chrom_;
};

platform::Result<Blacklist> read_blacklist(const std::string& path);

inline bool blacklist_overlaps(const Blacklist& blacklist, std::string_view chrom,
                               std::uint32_t start, std::uint32_t end) {
  return blacklist.overlaps(chrom, start, end);
}

}  // namespace velkin

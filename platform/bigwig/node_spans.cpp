/*
 * Keeps taken spans keyed by their start, so a new span can only overlap the first span starting
 * at or after it, or the one before that.
 */
#include "platform/bigwig/node_spans.hpp"

#include <iterator>

namespace platform::bigwig {

bool NodeSpans::take(std::uint64_t begin, std::uint64_t end) {
  const auto after = taken_.lower_bound(begin);
  if (after != taken_.end() && after->first < end) return false;
  if (after != taken_.begin() && std::prev(after)->second > begin) return false;
  taken_.emplace_hint(after, begin, end);
  return true;
}

}  // namespace platform::bigwig

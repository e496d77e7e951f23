// The matrix program's blacklist: merged excluded intervals, and the region filter.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "orsimo/src/regions/region.hpp"
#include "platform/container/text_map.hpp"
#include "platform/error/error.hpp"

namespace orsimo {

// Per chromosome: sorted, merged intervals (each starts after the end of the one before).
using Blacklist = platform::TextMap<std::vector<Interval>>;

platform::Result<Blacklist> read_blacklist(const std::string& path);

// Number of merged intervals over all chromosomes.
std::size_t interval_count(const Blacklist& blacklist);

// The name a chromosome is looked up by when the blacklist lacks its own: "chr" removed when
// present, else added.
std::string blacklist_alias(std::string_view chrom);

// The regions none of whose blocks overlaps the blacklist, in their order.
std::vector<Region> filter_blacklisted(std::vector<Region> regions, const Blacklist& blacklist);

}  // namespace orsimo

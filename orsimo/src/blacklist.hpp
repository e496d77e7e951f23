// The matrix program's blacklist: merged excluded intervals, and the region filter.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "bed_reader.hpp"
#include "platform/error/error.hpp"

namespace orsimo {

// Per chromosome: sorted, merged intervals (each starts after the end of the one before).
using Blacklist = std::unordered_map<std::string, std::vector<Interval>>;

platform::Result<Blacklist> load_blacklist(const std::string& path);

// The regions none of whose blocks overlaps the blacklist, in their order.
std::vector<Region> filter_blacklisted(std::vector<Region> regions, const Blacklist& blacklist);

}  // namespace orsimo

/*
 * Keeps chromosome names end to end in one string, each with its end offset. name(id) cuts from
 * the previous name's end (0 for id 0) to its own; lengths lie in a parallel vector, and ids are
 * the order of add.
 */
#include "platform/bigwig/chrom_table.hpp"

#include <algorithm>

namespace platform::bigwig {

void ChromTable::reserve(std::size_t chroms, std::size_t name_bytes) {
  names_.reserve(name_bytes);
  name_ends_.reserve(chroms);
  lengths_.reserve(chroms);
}

void ChromTable::add(std::string_view name, std::uint32_t length) {
  names_ += name;
  name_ends_.push_back(names_.size());
  lengths_.push_back(length);
  longest_name_ = std::max(longest_name_, name.size());
}

std::string_view ChromTable::name(std::size_t id) const {
  const std::size_t begin = id == 0 ? 0 : name_ends_[id - 1];
  return std::string_view(names_).substr(begin, name_ends_[id] - begin);
}

}  // namespace platform::bigwig

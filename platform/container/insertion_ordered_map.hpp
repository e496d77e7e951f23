// A hash map from text keys that iterates in the order the keys were first inserted.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/container/text_map.hpp"

namespace platform {

template <class Value>
class InsertionOrderedMap {
 public:
  using Entry = std::pair<std::string, Value>;

  // The value of `key`, inserted at the end as Value{} when absent.
  Value& get_or_insert(std::string_view key) {
    if (auto found = index_.find(key); found != index_.end()) return entries_[found->second].second;
    index_.emplace(std::string(key), entries_.size());
    return entries_.emplace_back(std::string(key), Value{}).second;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The entries in first-insertion order; afterwards the map is empty.
  std::vector<Entry> take_entries() {
    index_.clear();
    return std::exchange(entries_, {});
  }

 private:
  std::vector<Entry> entries_;
  TextMap<std::size_t> index_;
};

}  // namespace platform

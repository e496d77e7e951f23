// The chromosomes that a bigWig file lists in its chromosome tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::bigwig {

// The chromosomes with data in name order, numbered from 0 as they are added. The names lie one
// after another in one buffer rather than in a string each: a draft assembly has hundreds of
// thousands of them.
class ChromTable {
 public:
  // Room for `chroms` chromosomes whose names take `name_bytes` in all, so that a table filled
  // up to there is never copied to grow.
  void reserve(std::size_t chroms, std::size_t name_bytes);
  void add(std::string_view name, std::uint32_t length);

  std::size_t size() const { return lengths_.size(); }
  bool empty() const { return lengths_.empty(); }
  std::string_view name(std::size_t id) const;
  std::uint32_t length(std::size_t id) const { return lengths_[id]; }
  // Bytes of the longest name.
  std::size_t longest_name() const { return longest_name_; }

 private:
  std::string names_;
  std::vector<std::size_t> name_ends_;
  std::vector<std::uint32_t> lengths_;
  std::size_t longest_name_ = 0;
};

}  // namespace platform::bigwig

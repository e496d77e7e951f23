// Reads typed values out of a parse result into the fields of an options record, by option id,
// stopping at the first value that the declarations promised but the result lacks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/cli/matches.hpp"

namespace platform::cli {

class ValueReader {
 public:
  explicit ValueReader(const Matches& matches) : matches_(matches) {}

  // A value that a default or a required option guarantees.
  template <class T>
  void required(T& field, std::string_view id) {
    if (failure_) return;
    if (std::optional<T> value = matches_.get_one<T>(id)) {
      field = std::move(*value);
    } else {
      fail(id);
    }
  }

  // A required list: all values of all uses, in command-line order.
  template <class T>
  void required(std::vector<T>& field, std::string_view id) {
    if (failure_) return;
    if (std::optional<std::vector<T>> values = matches_.get_many<T>(id)) {
      field = std::move(*values);
    } else {
      fail(id);
    }
  }

  // A value that is absent when the option is not given.
  template <class T>
  void optional(std::optional<T>& field, std::string_view id) {
    if (!failure_) field = matches_.get_one<T>(id);
  }

  // A list that is absent when the option is not given.
  template <class T>
  void optional(std::optional<std::vector<T>>& field, std::string_view id) {
    if (!failure_) field = matches_.get_many<T>(id);
  }

  // "the following required argument was not provided: {id}" for the first missing value.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  void fail(std::string_view id) {
    failure_ = fmt::format("the following required argument was not provided: {}", id);
  }

  const Matches& matches_;
  std::optional<std::string> failure_;
};

}  // namespace platform::cli

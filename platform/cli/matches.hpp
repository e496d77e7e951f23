// The result of a successful parse: the values of every option by id, and the chosen subcommand.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform::cli {

using Value = std::variant<bool, std::int64_t, std::uint64_t, double, std::string>;

enum class Source { default_value, command_line };

class Matches {
 public:
  struct Entry {
    std::string id;
    Source source;
    std::vector<Value> values;
  };

  // The single value of `id`, absent when the option has neither a value nor a default. Asking
  // for a type the option was not declared with is a programming error (std::logic_error).
  template <class T>
  std::optional<T> get_one(std::string_view id) const;
  // All values of `id` in command-line order, absent when the option was not given.
  template <class T>
  std::optional<std::vector<T>> get_many(std::string_view id) const;

  // True when the option was given on the command line (not only by its default).
  bool given(std::string_view id) const;

  const std::string& subcommand_name() const { return subcommand_name_; }
  const Matches* subcommand() const { return subcommand_.get(); }

  // Filled by the parser.
  const Entry* find(std::string_view id) const;
  Entry& start(std::string_view id, Source source);
  const std::vector<Entry>& entries() const { return entries_; }
  void set_subcommand(std::string name, Matches matches);

 private:
  std::vector<Entry> entries_;
  std::string subcommand_name_;
  std::shared_ptr<const Matches> subcommand_;
};

namespace detail {

template <class T>
T value_as(const Value& value) {
  if constexpr (std::is_same_v<T, bool>) {
    if (auto* v = std::get_if<bool>(&value)) return *v;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (auto* v = std::get_if<std::string>(&value)) return *v;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (auto* v = std::get_if<double>(&value)) return static_cast<T>(*v);
  } else {
    static_assert(std::is_integral_v<T>, "option values are bool, string, float or integer");
    // The parser has checked the declared range, which the field type must cover.
    if (auto* v = std::get_if<std::int64_t>(&value)) return static_cast<T>(*v);
    if (auto* v = std::get_if<std::uint64_t>(&value)) return static_cast<T>(*v);
  }
  throw std::logic_error("option value read with a type it was not declared with");
}

}  // namespace detail

template <class T>
std::optional<T> Matches::get_one(std::string_view id) const {
  const Entry* entry = find(id);
  if (entry == nullptr || entry->values.empty()) return std::nullopt;
  return detail::value_as<T>(entry->values.front());
}

template <class T>
std::optional<std::vector<T>> Matches::get_many(std::string_view id) const {
  const Entry* entry = find(id);
  if (entry == nullptr) return std::nullopt;
  std::vector<T> out;
  out.reserve(entry->values.size());
  for (const Value& value : entry->values) out.push_back(detail::value_as<T>(value));
  return out;
}

}  // namespace platform::cli

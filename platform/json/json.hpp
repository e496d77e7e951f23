// A small JSON value model and its compact serialisation.
//
// Object members always come out in ascending byte order of their keys, whatever order they were
// put in, so a header written from an object is the same on every run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::json {

class Value;

using Array = std::vector<Value>;

// Members kept sorted by key (byte order); putting a key again replaces its value.
class Object {
 public:
  void put(std::string key, Value value);
  const std::vector<std::pair<std::string, Value>>& members() const { return members_; }

 private:
  std::vector<std::pair<std::string, Value>> members_;
};

class Value {
 public:
  using Variant = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double,
                               std::string, Array, Object>;

  Value() : value_(nullptr) {}
  Value(std::nullptr_t) : value_(nullptr) {}
  Value(bool b) : value_(b) {}
  Value(int i) : value_(std::int64_t{i}) {}
  Value(std::int64_t i) : value_(i) {}
  Value(std::uint64_t u) : value_(u) {}
  Value(double d) : value_(d) {}
  Value(std::string s) : value_(std::move(s)) {}
  Value(std::string_view s) : value_(std::string(s)) {}
  Value(const char* s) : value_(std::string(s)) {}
  Value(Array a) : value_(std::move(a)) {}
  Value(Object o) : value_(std::move(o)) {}

  const Variant& variant() const { return value_; }

 private:
  Variant value_;
};

// Appends the compact form of `value` (no whitespace between tokens).
void serialize(const Value& value, std::string& out);
std::string to_string(const Value& value);

// The pieces of the compact form, for callers that write JSON text directly.
void append_string(std::string_view text, std::string& out);
// A finite double: "0.0", "-0.0", "1500.0", "0.00001", "123.25", "1e+16", "1e-6", "2.5e-7".
// Not-finite values have no JSON form; they are written "null".
void append_double(double value, std::string& out);

}  // namespace platform::json

// The declaration of one command-line option: its names, value type, occurrences and help.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::cli {

enum class ValueType {
  flag,        // no value; present means true
  path,        // any bytes, unchanged
  text,        // valid UTF-8
  integer,     // signed 64-bit decimal, then checked against `range`
  unsigned64,  // optional '+', then decimal digits
  float64,     // decimal, exponent, inf, infinity or nan
};

enum class Occurs {
  once,  // a second use is an error
  list,  // any number of uses; the values of all uses are kept in command-line order
};

// Both ends included.
struct IntRange {
  std::int64_t low = 0;
  std::int64_t high = 0;
};

// Built-in behaviour of the options the parser adds itself.
enum class Builtin { none, help, version };

struct Arg {
  std::string id{};
  std::string long_name{};  // without the two dashes
  char short_name = '\0';
  std::string value_name{};  // shown in angle brackets; ignored for flags
  ValueType type = ValueType::flag;
  IntRange range{};
  Occurs occurs = Occurs::once;
  // Values per use of a list option: 0 (each use takes zero or more) or 1 (one or more). An option
  // used once always takes exactly one value.
  std::size_t min_values = 1;
  bool required = false;
  // Converted like a value from the command line when the option is not given.
  std::optional<std::string> default_text{};
  std::string help{};
  Builtin builtin = Builtin::none;

  bool takes_value() const { return type != ValueType::flag; }
  bool multiple_values() const { return takes_value() && occurs == Occurs::list; }
  std::size_t values_per_use_min() const { return occurs == Occurs::list ? min_values : 1; }
};

}  // namespace platform::cli

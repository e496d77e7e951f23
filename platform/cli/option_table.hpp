// A program's options as one table of rows, one row per option naming the record member it fills.
// The parser's declarations, the filling of the record after a parse and the record's debug text
// all come from the rows, and a default is the member's initial value, so each option is written
// in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "platform/cli/arg.hpp"
#include "platform/cli/command.hpp"
#include "platform/cli/matches.hpp"
#include "platform/text/ascii_case.hpp"
#include "platform/text/debug_quote.hpp"

namespace platform::cli {

// The member an option fills; its type makes the option's kind:
//   bool: a flag;
//   an unsigned integer narrower than 64 bits: read as a signed 64-bit number and checked against
//     the type's range, so that "-5" is reported as out of range;
//   std::uint64_t: digits with an optional '+';
//   double: a float;
//   std::string: UTF-8 text, or any bytes for a path (Traits::path);
//   std::optional<T>: T, absent when the option is not given;
//   std::vector<T>, std::optional<std::vector<T>>: T given any number of times, the values of all
//     uses kept in command-line order.
// A member of another type needs its alternative here.
template <class Record>
using Member =
    std::variant<bool Record::*, std::uint8_t Record::*, std::uint16_t Record::*,
                 std::uint32_t Record::*, std::uint64_t Record::*, double Record::*,
                 std::string Record::*, std::optional<std::uint32_t> Record::*,
                 std::optional<std::uint64_t> Record::*, std::optional<double> Record::*,
                 std::optional<std::string> Record::*, std::vector<std::string> Record::*,
                 std::optional<std::vector<std::string>> Record::*>;

// What a row says beyond its member's type; combined with '|'.
enum class Traits : unsigned {
  none = 0,
  path = 1,        // texts: the argument's bytes as given, not required to be UTF-8
  required = 2,    // the option must be given
  empty_uses = 4,  // lists: a use may come without a value
};
constexpr Traits operator|(Traits a, Traits b) {
  return static_cast<Traits>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(Traits traits, Traits trait) {
  return (static_cast<unsigned>(traits) & static_cast<unsigned>(trait)) != 0;
}

// One option, written as {id, member, long name, short name, help, traits}. One that is neither
// required, a flag, an optional nor a list has a default: the member's value in a
// value-initialised Record, shown in the help as "[default: ...]" and converted like a typed value
// when the option is not given.
template <class Record>
struct Option {
  std::string_view id;  // the member's name: parser id, value name (upper-cased) and debug name
  Member<Record> member;
  std::string_view long_name;
  char short_name = '\0';
  std::string_view help{};
  Traits traits = Traits::none;
};

// The debug text of a 64-bit float: shortest round-trip digits, "1.0", "0.001", "1e16", "2.5e-5".
std::string debug_f64(double value);

namespace detail {

// A member type as the value type the parser converts to, and whether it is optional or a list.
template <class T>
struct Shape {
  using Value = T;
  static constexpr bool optional = false;
  static constexpr bool list = false;
};
template <class T>
struct Shape<std::vector<T>> {
  using Value = T;
  static constexpr bool optional = false;
  static constexpr bool list = true;
};
template <class T>
struct Shape<std::optional<T>> {
  using Value = typename Shape<T>::Value;
  static constexpr bool optional = true;
  static constexpr bool list = Shape<T>::list;
};

template <class Record>
Arg arg_of(const Option<Record>& row, const Record& defaults) {
  return std::visit(
      [&](auto member) {
        using Field = std::remove_cvref_t<decltype(defaults.*member)>;
        using Value = typename Shape<Field>::Value;
        const bool required = has(row.traits, Traits::required);
        Arg arg{.id = std::string(row.id),
                .long_name = std::string(row.long_name),
                .short_name = row.short_name,
                .required = required,
                .help = std::string(row.help)};
        if constexpr (!std::is_same_v<Value, bool>) {
          arg.value_name = ascii_upper(row.id);
          if constexpr (std::is_same_v<Value, std::string>) {
            arg.type = has(row.traits, Traits::path) ? ValueType::path : ValueType::text;
          } else if constexpr (std::is_floating_point_v<Value>) {
            arg.type = ValueType::float64;
          } else if constexpr (std::is_same_v<Value, std::uint64_t>) {
            arg.type = ValueType::unsigned64;
          } else {
            static_assert(std::is_unsigned_v<Value>);
            arg.type = ValueType::integer;
            arg.range = {0, static_cast<std::int64_t>(std::numeric_limits<Value>::max())};
          }
          if constexpr (Shape<Field>::list) {
            arg.occurs = Occurs::list;
            arg.min_values = has(row.traits, Traits::empty_uses) ? 0 : 1;
          } else if constexpr (!Shape<Field>::optional) {
            if (!required) arg.default_text = fmt::to_string(defaults.*member);
          }
        }
        return arg;
      },
      row.member);
}

template <class T>
std::string debug_value(const T& value, bool path) {
  if constexpr (Shape<T>::optional) {
    return value ? "Some(" + debug_value(*value, path) + ")" : "None";
  } else if constexpr (Shape<T>::list) {
    std::string out = "[";
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out += ", ";
      out += debug_value(value[i], path);
    }
    return out + "]";
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, double>) {
    return debug_f64(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return path ? debug_quote_path(value) : debug_quote(value);
  } else {
    return fmt::to_string(value);
  }
}

}  // namespace detail

// Declares the options of `rows` on `command`, in row order.
template <class Record, std::size_t N>
void declare(Command& command, const Option<Record> (&rows)[N]) {
  const Record defaults{};
  for (const Option<Record>& row : rows) command.arg(detail::arg_of(row, defaults));
}

// Sets the members of `record` from the parse of a command that declared `rows`. The parser has
// supplied every value that a member needs (required options are given, the others have their
// defaults); a member whose option is absent keeps the value it has.
template <class Record, std::size_t N>
void fill(Record& record, const Option<Record> (&rows)[N], const Matches& matches) {
  for (const Option<Record>& row : rows) {
    std::visit(
        [&](auto member) {
          using Shape = detail::Shape<std::remove_cvref_t<decltype(record.*member)>>;
          if constexpr (Shape::list) {
            auto values = matches.get_many<typename Shape::Value>(row.id);
            if (values) record.*member = std::move(*values);
          } else {
            auto value = matches.get_one<typename Shape::Value>(row.id);
            if (value) record.*member = std::move(*value);
          }
        },
        row.member);
  }
}

// "{name} { id: value, ... }" in row order: texts quoted (a path's bytes outside UTF-8 as \xFF),
// floats by debug_f64, optionals as None or Some(value), lists as [a, b].
template <class Record, std::size_t N>
std::string debug_text(std::string_view name, const Option<Record> (&rows)[N],
                       const Record& record) {
  std::string out = std::string(name) + " { ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out += ", ";
    out += rows[i].id;
    out += ": ";
    std::visit(
        [&](auto member) {
          out += detail::debug_value(record.*member, has(rows[i].traits, Traits::path));
        },
        rows[i].member);
  }
  return out + " }";
}

}  // namespace platform::cli

/*
 * Serialises the JSON value model. serialize() visits the variant, recursing into arrays and
 * objects and using append_string for keys and strings and append_double for floating point.
 * Object::put keeps members sorted as they are put, so writing needs no sort.
 */
#include "platform/json/json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace platform::json {

void Object::put(std::string key, Value value) {
  // lower_bound finds the first member whose key is not less than key; an equal key there has its
  // value replaced, otherwise the new member is inserted at that spot: putting "b" into keys
  // "a","c" lands between them.
  auto it =
      std::lower_bound(members_.begin(), members_.end(), key,
                       [](const auto& member, const std::string& k) { return member.first < k; });
  if (it != members_.end() && it->first == key) {
    it->second = std::move(value);
    return;
  }
  members_.emplace(it, std::move(key), std::move(value));
}

void append_string(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0xf]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

void append_double(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0.0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // The shortest round-trip digits come from the scientific form "d.ddde±x".
  std::array<char, 32> buffer;
  // to_chars without a precision gives the shortest digits that read back to the same double; fabs
  // drops the sign, which is written apart below.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                    std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const auto e_pos = text.find('e');
  std::string digits;
  digits.push_back(text[0]);
  // The digits without the point: "2.5e-07" gives "25" and exponent -7; a single digit as in
  // "1e+16" has no point, so e_pos is 1 and only text[0] is kept.
  if (e_pos > 1) digits.append(text.substr(2, e_pos - 2));
  int exponent = 0;
  std::string_view exp_text = text.substr(e_pos + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

  const int length = static_cast<int>(digits.size());
  if (value < 0) out.push_back('-');
  // Plain decimals for exponents -5 through 15: 123.25 has digits "12325" and exponent 2, so the
  // point goes after three digits.
  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      out += "0.";
      // -exponent - 1 zeros follow "0.": 1e-5 gives four zeros, then "1".
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (exponent < length - 1) {
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(exponent + 1));
    } else {
      out += digits;
      // All digits come before the point: 1500 has digits "15" and exponent 3, so two zeros and
      // ".0" follow, giving "1500.0".
      out.append(static_cast<std::size_t>(exponent - length + 1), '0');
      out += ".0";
    }
    return;
  }
  // Outside that range one digit stands before the point, and to_string drops the exponent's
  // leading zeros: 2.5e-7.
  out.push_back(digits[0]);
  if (length > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  out += std::to_string(std::abs(exponent));
}

namespace {

// Gathers the lambdas into one visitor, so std::visit calls the one taking the held type.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
// Spelled out for compilers without deduction guides for aggregates (clang before 17).
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

void serialize(const Value& value, std::string& out) {
  std::visit(Overloaded{
                 [&](std::nullptr_t) { out += "null"; },
                 [&](bool b) { out += b ? "true" : "false"; },
                 [&](std::int64_t i) { out += std::to_string(i); },
                 [&](std::uint64_t u) { out += std::to_string(u); },
                 [&](double d) { append_double(d, out); },
                 [&](const std::string& s) { append_string(s, out); },
                 [&](const Array& array) {
                   out.push_back('[');
                   for (std::size_t i = 0; i < array.size(); ++i) {
                     if (i > 0) out.push_back(',');
                     serialize(array[i], out);
                   }
                   out.push_back(']');
                 },
                 [&](const Object& object) {
                   out.push_back('{');
                   bool first = true;
                   for (const auto& [key, member] : object.members()) {
                     if (!first) out.push_back(',');
                     first = false;
                     append_string(key, out);
                     out.push_back(':');
                     serialize(member, out);
                   }
                   out.push_back('}');
                 },
             },
             value.variant());
}

std::string to_string(const Value& value) {
  std::string out;
  serialize(value, out);
  return out;
}

}  // namespace platform::json

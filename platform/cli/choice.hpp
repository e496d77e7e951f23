// Options whose value names one of a few modes (--normalizeUsing, --sortRegions, ...): a table of
// {text, value} and one lookup under the option's own letter-case rule. The options record keeps
// the typed text; each program looks its modes up once, where it makes its run's settings, and an
// unknown text is that program's decision (an error value held for its step, or a fallback).
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/ascii_case.hpp"

namespace platform::cli {

// How the typed text is compared with the table's texts.
enum class LetterCase {
  exact,        // byte for byte
  ascii_lower,  // A-Z lowered first; the table's texts are in lower case
  ascii_upper,  // a-z raised first; the table's texts are in upper case
};

template <class E>
struct Choice {
  std::string_view text;
  E value;
};

// The value whose text `typed` equals under `rule`; otherwise the typed text as compared (after
// the case change), which is what the callers' messages show.
template <class E, std::size_t N>
std::expected<E, std::string> choose(const Choice<E> (&choices)[N], std::string_view typed,
                                     LetterCase rule) {
  std::string compared = rule == LetterCase::ascii_lower   ? ascii_lower(typed)
                         : rule == LetterCase::ascii_upper ? ascii_upper(typed)
                                                           : std::string(typed);
  for (const Choice<E>& choice : choices) {
    if (choice.text == compared) return choice.value;
  }
  return std::unexpected(std::move(compared));
}

}  // namespace platform::cli

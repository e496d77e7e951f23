/*
 * Builds text from styled runs and renders it either bare or with terminal escape sequences. add
 * merges a run into the previous one when the styles match, so neighbouring runs of one style
 * share a single escape and reset; ansi wraps each non-plain run in its style's sequence and a
 * reset.
 */
#include "platform/cli/styled_text.hpp"

namespace platform::cli {
namespace {

std::string_view escape(Style style) {
  switch (style) {
    case Style::plain:
      return "";
    case Style::header:
      return "\x1b[1m\x1b[4m";
    case Style::error:
      return "\x1b[1m\x1b[31m";
    case Style::literal:
      return "\x1b[1m";
    case Style::valid:
      return "\x1b[32m";
    case Style::invalid:
      return "\x1b[33m";
  }
  return "";
}

}  // namespace

StyledText& StyledText::add(std::string_view text, Style style) {
  // Empty text adds no run, so it never yields a bare escape and reset.
  if (text.empty()) return *this;
  if (!parts_.empty() && parts_.back().first == style) {
    parts_.back().second.append(text);
  } else {
    parts_.emplace_back(style, std::string(text));
  }
  return *this;
}

StyledText& StyledText::add(const StyledText& other) {
  for (const auto& [style, text] : other.parts_) add(text, style);
  return *this;
}

std::string StyledText::plain() const {
  std::string out;
  for (const auto& part : parts_) out += part.second;
  return out;
}

std::string StyledText::ansi() const {
  std::string out;
  for (const auto& [style, text] : parts_) {
    if (style == Style::plain) {
      out += text;
    } else {
      out += escape(style);
      out += text;
      out += "\x1b[0m";
    }
  }
  return out;
}

}  // namespace platform::cli

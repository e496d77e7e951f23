// What the BED and GTF readers share: file labels, comment labels and the numbered line loop.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/error/error.hpp"
#include "platform/fs/line_reader.hpp"
#include "platform/text/fields.hpp"

namespace orsimo {

// Opens a region file of `kind` ("BED" or "GTF") and adds its group label to `groups`: "genes"
// for the run's only file while no group was named before it, else the file stem, "group" when
// the path has no usable stem. An open failure reads "opening {kind}
// {path}" over the system's error, and adds no label.
platform::Result<platform::LineReader> open_region_file(const std::string& path,
                                                        std::string_view kind, bool single_file,
                                                        std::vector<std::string>& groups);

// The strand of a strand field: '+' or '-' when it starts with one, else '.'.
inline char strand_of(std::string_view field) {
  return field.starts_with('+') || field.starts_with('-') ? field.front() : '.';
}

// For a line starting with '#': the rest of the line trimmed of white space (possibly empty).
// Nothing for any other line.
std::optional<std::string_view> comment_label(std::string_view line);

// Calls on_line(line, number) for every non-empty line of `reader`, trailing '\r' and '\n'
// removed, numbering every line of the file from 1. The first error of the reader or of
// on_line ends the loop.
template <class OnLine>
platform::Result<> for_each_line(platform::LineReader& reader, std::string_view path_text,
                                 OnLine&& on_line) {
  std::string buffer;
  for (std::size_t number = 1;; ++number) {
    auto more = reader.next(buffer);
    if (!more) {
      return platform::fail(
          std::move(more.error()).context(fmt::format("reading {} line {}", path_text, number)));
    }
    if (!*more) return {};
    const std::string_view line = platform::strip_line_end(buffer);
    if (line.empty()) continue;
    if (auto done = on_line(line, number); !done) return done;
  }
}

}  // namespace orsimo

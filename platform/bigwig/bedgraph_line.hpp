// Parsing one bedGraph line: chromosome, start, end and a 32-bit float value.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace platform::bigwig {

struct BedGraphLine {
  std::string_view chrom;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  float value = 0.0f;
};

enum class LineKind { item, skip };

// Whether a text may hold header lines: comments ('#') and "track"/"browser" lines, which are
// skipped. A text that a program makes without any says so: there such a line is a chromosome's
// data, as SAM allows references named "track", "browser" or "#1".
enum class HeaderLines { skipped, none };

// Splits `line` at runs of tabs and spaces into exactly four fields. Empty lines are skipped, and
// so are header lines where the text may hold them. The value is rounded once, from its decimal
// text straight to the nearest 32-bit float. Fails with a description of the bad field.
std::expected<LineKind, std::string> parse_bedgraph_line(std::string_view line, BedGraphLine& out,
                                                         HeaderLines header_lines);

}  // namespace platform::bigwig

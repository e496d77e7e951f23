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

// Splits `line` at runs of tabs and spaces into exactly four fields. Empty lines, comments ('#')
// and "track"/"browser" header lines are skipped. The value is rounded once, from its decimal
// text straight to the nearest 32-bit float. Fails with a description of the bad field.
std::expected<LineKind, std::string> parse_bedgraph_line(std::string_view line, BedGraphLine& out);

}  // namespace platform::bigwig

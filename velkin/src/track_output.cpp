#include "track_output.hpp"

#include "platform/text/ascii_case.hpp"

namespace velkin {

platform::Result<TrackFormat> parse_track_format(std::string_view text) {
  const std::string format = platform::ascii_lower(text);
  if (format == "bedgraph") return TrackFormat::bedgraph;
  if (format == "bigwig") return TrackFormat::bigwig;
  return platform::fail("Unsupported --outFileFormat: {}", format);
}

}  // namespace velkin

/*
 * Parses the --outFileFormat text into a TrackFormat, whatever its letter case.
 */
#include "track_output.hpp"

#include "platform/cli/choice.hpp"

namespace velkin {

platform::Result<TrackFormat> parse_track_format(std::string_view text) {
  using platform::cli::Choice;
  static constexpr Choice<TrackFormat> kFormats[] = {{"bedgraph", TrackFormat::bedgraph},
                                                     {"bigwig", TrackFormat::bigwig}};
  // The text is lowered before matching, so "BedGraph" gives bedgraph.
  auto format = platform::cli::choose(kFormats, text, platform::cli::LetterCase::ascii_lower);
  // The message carries choose's error text for anything else.
  if (!format) return platform::fail("Unsupported --outFileFormat: {}", format.error());
  return *format;
}

}  // namespace velkin

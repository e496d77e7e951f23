// velkin's settings for one run, made once from the command line right after parsing and only
// read afterwards: each stage takes the settings it uses and never sees the command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/error/error.hpp"
#include "velkin/src/cli.hpp"
#include "velkin/src/count/chunk_plan.hpp"
#include "velkin/src/count/count_chunk.hpp"
#include "velkin/src/normalisation.hpp"
#include "velkin/src/output/chunk_text.hpp"
#include "velkin/src/output/track_output.hpp"

namespace velkin {

struct Params {
  std::string bam;                                  // path
  std::string out_file_name;                        // path
  std::optional<std::string> black_list_file_name;  // path
  // A mode text that names nothing is held and reported at the step that uses it, after the
  // failures of the steps before: the format once counting is done, where the output is made;
  // the region where the chunks are planned.
  platform::Result<TrackFormat> track_format;
  platform::Result<std::optional<RegionFilter>> region;
  NormalisationSettings normalisation;
  CountSettings counting;
  TextMode text_mode;
  // Pool threads: --numberOfProcessors, every usable processor for 0, and never more than those.
  std::size_t threads = 1;
  bool verbose = false;
};

// The settings of `cli`. Fails on what no run can work with: a --binSize of 0, which leaves no
// bins to count into.
platform::Result<Params> make_params(const Cli& cli);

}  // namespace velkin

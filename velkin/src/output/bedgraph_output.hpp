// The bedGraph track.
#pragma once

#include <memory>
#include <string>

#include "platform/error/error.hpp"
#include "velkin/src/output/track_output.hpp"

namespace velkin {

// A bedGraph file: the texts as they are. The creation error carries "creating {path}".
platform::Result<std::unique_ptr<TrackOutput>> open_bedgraph(const std::string& path);

}  // namespace velkin

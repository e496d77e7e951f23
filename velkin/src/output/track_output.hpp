// The track file being written while counting goes on: the chunk texts arrive one by one in the
// order the format takes them, and the file is completed once the last one is in.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "velkin/src/input/chrom_list.hpp"

namespace velkin {

enum class TrackFormat { bedgraph, bigwig };

// The buffer through which the chunk texts reach a file. A chunk of a small reference gives a text
// of a few hundred bytes (an assembly of many small scaffolds gives one per scaffold): the buffer
// holds a great many of them, so that system calls stay rare next to the work.
inline constexpr std::size_t kTrackTextBuffer = std::size_t{1} << 16;

class TrackOutput {
 public:
  virtual ~TrackOutput() = default;

  // Appends the next chunk's text.
  virtual platform::Result<> add(std::string_view text) = 0;

  // Completes the file after the last text.
  virtual platform::Result<> finish() = 0;

  // Any thread, at any time: the failure that has already ended the writing on a thread of the
  // output's own (the bigWig writer's), so that counting stops instead of going on for a file
  // that cannot be made; success while there is none. add() and finish() give it too.
  virtual platform::Result<> writer_failure() const { return {}; }
};

// The output of `format` at `path` (open_bedgraph or open_bigwig).
platform::Result<std::unique_ptr<TrackOutput>> open_track_output(TrackFormat format,
                                                                 const std::string& path,
                                                                 const ChromList& chroms,
                                                                 std::size_t threads);

}  // namespace velkin

// The track file being written while counting goes on: the chunk texts arrive one by one in the
// order the format takes them, and the file is completed once the last one is in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chrom_list.hpp"
#include "chunk.hpp"
#include "platform/error/error.hpp"

namespace velkin {

enum class TrackFormat { bedgraph, bigwig };

// --outFileFormat in any letter case; "Unsupported --outFileFormat: " and the text in lower case
// for anything else.
platform::Result<TrackFormat> parse_track_format(std::string_view text);

// The chunks in the order the bigWig writer takes their lines: chromosomes in increasing byte
// order of their names, whatever the order of the BAM header, each chromosome's chunks (and those
// of a name that the header repeats) in plan order.
std::vector<Chunk> in_name_order(std::vector<Chunk> chunks);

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

// A bedGraph file: the texts as they are. The creation error carries "creating {path}".
platform::Result<std::unique_ptr<TrackOutput>> open_bedgraph(const std::string& path);

// A bigWig file: the texts go to a temporary bedGraph file, which the bigWig writer reads as a
// stream of lines while it fills, on a pool of `threads` threads, at least three (the reading
// thread and two encoding ones) where the usable processors allow. `chroms` gives the chromosome lengths; of two header entries of
// one name, the later one's length counts.
platform::Result<std::unique_ptr<TrackOutput>> open_bigwig(const std::string& path,
                                                           const ChromList& chroms,
                                                           std::size_t threads);

}  // namespace velkin

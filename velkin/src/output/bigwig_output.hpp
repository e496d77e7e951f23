// The bigWig track, its chunk order and the run errors made from failures of the bigWig writer's
// steps.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/bigwig/write_error.hpp"
#include "platform/error/error.hpp"
#include "velkin/src/count/chunk.hpp"
#include "velkin/src/input/chrom_list.hpp"
#include "velkin/src/output/track_output.hpp"

namespace velkin {

// A bigWig file: the texts go to a scratch bedGraph file, which the bigWig writer reads as a
// stream of lines while it fills, on `threads` threads, at least three (the reading thread and two
// encoding ones), joined by the calling thread once counting is done, where the usable processors
// allow. `chroms` gives the chromosome lengths.
platform::Result<std::unique_ptr<TrackOutput>> open_bigwig(const std::string& path,
                                                           const ChromList& chroms,
                                                           std::size_t threads);

// The chunks in the order the bigWig writer takes their lines: chromosomes in increasing byte
// order of their names, whatever the order of the BAM header, each chromosome's chunks in plan
// order.
std::vector<Chunk> in_name_order(std::vector<Chunk> chunks);

// "Failed to create the bigWig file: " and the debug text of the operating system's error,
// e.g. Os { code: 2, kind: NotFound, message: "No such file or directory" }; no cause.
platform::Error wrap_create_file_error(int errnum);

// "Failed to write the bigWig file: " and the debug text of the writer's error, e.g.
// InvalidInput("Input bedGraph is empty."); no cause.
platform::Error wrap_write_error(const platform::bigwig::WriteError& error);

}  // namespace velkin

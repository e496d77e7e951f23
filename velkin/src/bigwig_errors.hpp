// The run errors made from failures of the bigWig writer's steps.
#pragma once

#include "platform/bigwig/write_error.hpp"
#include "platform/error/error.hpp"

namespace velkin {

// "Failed to create the bigWig file: " and the debug text of the operating system's error,
// e.g. Os { code: 2, kind: NotFound, message: "No such file or directory" }; no cause.
platform::Error wrap_create_file_error(int errnum);

// "Failed to write the bigWig file: " and the debug text of the writer's error, e.g.
// InvalidInput("Input bedGraph is empty."); no cause.
platform::Error wrap_write_error(const platform::bigwig::WriteError& error);

}  // namespace velkin

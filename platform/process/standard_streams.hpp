// The three standard descriptors of the process.
#pragma once

namespace platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. A program started with one of
// them closed would otherwise hand that number to the next file it opens, and what it writes to
// the stream (progress lines, errors) would land in that file, such as an output. Call it first
// thing in main, before any file is opened. Where /dev/null cannot be opened the descriptor stays
// closed, and writes to it fail as they would have.
void open_closed_standard_streams();

}  // namespace platform

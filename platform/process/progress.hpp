// Progress lines on standard error.
#pragma once

#include <string_view>

namespace platform {

// Writes `line`, which ends in a newline, to standard error, one write per line. A failed write is
// ignored: progress is informative, and a closed or full standard error must not fail the run.
void progress(std::string_view line);

}  // namespace platform

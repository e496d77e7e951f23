#include "platform/process/progress.hpp"

#include <cstdio>

namespace platform {

// Writes the line's bytes to stderr as given, adding nothing.
void progress(std::string_view line) {
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace platform

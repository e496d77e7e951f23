/*
 * Attaches the file's path to each failure of creating or writing one atomic output, turned
 * lossily into UTF-8 so that any path bytes can be shown.
 */
#include "orsimo/src/outputs/output_file.hpp"

#include <fmt/format.h>

#include "platform/text/utf8.hpp"

namespace orsimo {

platform::Result<OutputFile> OutputFile::create(std::string path) {
  auto file = platform::AtomicOutput::create(path);
  if (!file) {
    return platform::fail(
        std::move(file.error()).context(fmt::format("creating {}", platform::lossy_utf8(path))));
  }
  return OutputFile(std::move(path), std::move(*file));
}

// A success passes through unchanged; only a failure gains the "writing" context.
platform::Result<> OutputFile::named(platform::Result<> result) const {
  if (result) return result;
  return platform::fail(
      std::move(result.error()).context(fmt::format("writing {}", platform::lossy_utf8(path_))));
}

}  // namespace orsimo

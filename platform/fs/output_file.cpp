/*
 * Creates or truncates the output file write-only and close-on-exec, then wraps its descriptor.
 */
#include "platform/fs/output_file.hpp"

#include <fcntl.h>

namespace platform {

Result<OutputFile> OutputFile::create(const std::string& path) {
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) return fail(Error::last_os());
  return OutputFile(std::move(file));
}

}  // namespace platform

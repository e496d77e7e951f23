// Refusing a run whose output would overwrite one of its inputs or another of its outputs.
#pragma once

#include <span>
#include <string>

#include "platform/error/error.hpp"

namespace platform {

// Compares existing regular files by device and inode (following symbolic links, so a hard link
// or a symbolic link to a file is that file), and outputs not yet there by the path they would be
// created at. Files that are not regular files (pipes, devices, /dev/stdout) are left out: writing
// to them cannot destroy a file. The first clash, outputs in order, fails with
// "output file {out} is the same file as input file {in}" or
// "output files {a} and {b} are the same file", the paths as given.
Result<> check_outputs_apart(std::span<const std::string> inputs,
                             std::span<const std::string> outputs);

}  // namespace platform

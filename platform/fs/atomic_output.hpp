// An output file that appears whole or not at all.
//
// The bytes go to a temporary file in the output's folder, renamed onto the output path once
// complete and closed: a failed or interrupted run leaves no partial file, and a file that was at
// the path stays as it was. Where a path cannot be replaced (a pipe, /dev/stdout, a device, a
// file in a folder that takes no new file), it is written directly, as any program writes to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/fs/temp_file.hpp"
#include "platform/fs/unique_fd.hpp"

namespace platform {

class AtomicOutput {
 public:
  // Creates the temporary file (permissions 0666 less the umask, as an output file is created,
  // or those of the file it replaces, as emptying that file would keep them) in the folder of the
  // file the path leads to, following symbolic links, so that the rename replaces a link's target
  // and not the link. An existing file that may not be written is refused as opening it would be.
  // Failures are the operating system's errors, the same as creating the output file itself gives
  // (a missing folder, a folder without write permission), and never name the temporary file:
  // callers add the output path as context if they wish.
  static Result<AtomicOutput> create(const std::string& path);

  int fd() const { return temp_ ? temp_->fd() : direct_.get(); }
  Result<> write(std::string_view bytes) { return write_all(fd(), bytes); }

  // Closes the file, reporting a failed close, and renames it onto the output path.
  Result<> commit();

  // Without a commit, the destructor removes the temporary file; a direct output keeps what was
  // written to it.

 private:
  AtomicOutput(std::optional<TempFile> temp, UniqueFd direct, std::string target)
      : temp_(std::move(temp)), direct_(std::move(direct)), target_(std::move(target)) {}

  std::optional<TempFile> temp_;  // empty when writing directly
  UniqueFd direct_;
  std::string target_;
};

}  // namespace platform

// An output file that appears whole or not at all.
//
// The bytes go to a file without a name in the output's folder (O_TMPFILE), which is given a
// temporary name and renamed onto the output path once complete and closed: a failed or
// interrupted run, even one ended by SIGKILL or the out-of-memory killer, leaves no partial file,
// and a file that was at the path stays as it was. Where the file system has no files without
// names, the file is a named temporary one in the output's folder from the start, removed on
// failure and by the handled signals (signal_cleanup.hpp). Where a path cannot be replaced (a
// pipe, /dev/stdout, a device, a file in a folder that takes no new file or that the rename
// would be refused in), it is written directly, as any program writes to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/fs/file_io.hpp"
#include "platform/fs/temp_file.hpp"
#include "platform/fs/unique_fd.hpp"

namespace platform {

class AtomicOutput {
 public:
  // Creates the new file (permissions 0666 less the umask, as an output file is created, or
  // those of the file it replaces, as emptying that file would keep them, and that file's owner
  // and group where the process may give them) in the folder of the file the path leads to,
  // following symbolic links, so that the rename replaces a link's target and not the link. An
  // existing file that may not be written is refused as opening it would be. Another user's file
  // in a folder with the sticky bit (/tmp), which the rename could not replace, is written in
  // place. Failures are the operating system's errors, the same as creating the output file
  // itself gives (a missing folder, a folder without write permission), and never name the
  // temporary file: callers add the output path as context if they wish.
  static Result<AtomicOutput> create(const std::string& path);

  int fd() const { return temp_ ? temp_->fd() : file_.get(); }
  Result<> write(std::string_view bytes) { return write_all(fd(), bytes); }

  // Closes the file, reporting a failed close, and renames it onto the output path (a file
  // without a name gets a temporary name first, removed again if the rename fails).
  Result<> commit();

  // Without a commit, the destructor drops the new file; a direct output keeps what was written
  // to it.

 private:
  enum class Kind { unnamed, named, direct };

  AtomicOutput(Kind kind, UniqueFd file, std::optional<TempFile> temp, std::string target)
      : kind_(kind), file_(std::move(file)), temp_(std::move(temp)), target_(std::move(target)) {}

  Kind kind_;
  UniqueFd file_;                 // unnamed: the file without a name; direct: the output
  std::optional<TempFile> temp_;  // named: the temporary file
  std::string target_;
};

}  // namespace platform

// An output file that appears whole or not at all.
//
// The bytes go to a file without a name in the output's folder (O_TMPFILE), which is given a
// temporary name and renamed onto the output path once complete and closed: a failed or
// interrupted run, even one ended by SIGKILL or the out-of-memory killer, leaves no partial file,
// and a file that was at the path stays as it was. Where the file system has no files without
// names, the file is a named temporary one in the output's folder from the start, removed on
// failure and by the handled signals (signal_cleanup.hpp).
//
// An existing file that the rename cannot replace (in a folder that takes no new file, or
// another user's file in a folder with the sticky bit) is written in place, but only at the
// commit: until then the bytes go to a scratch file in the temporary folder, so that a run that
// fails before its last write leaves the old content as it was. Pipes, /dev/stdout and other
// devices are written directly, as any program writes to them.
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
  // place, as is a writable file in a folder that takes no new file: it is opened for writing
  // now, so that one that may not be written ends the run before the work, but is not emptied
  // until the commit. Failures are the operating system's errors, the same as creating the output
  // file itself gives (a missing folder, a folder without write permission), and never name the
  // temporary file: callers add the output path as context if they wish. A scratch file that
  // cannot be made reads as open_scratch_file says.
  static Result<AtomicOutput> create(const std::string& path);

  // Where the bytes go, from the start of the file: the new file, the scratch file of an output
  // written in place, or the pipe or device.
  int fd() const {
    if (temp_) return temp_->fd();
    return kind_ == Kind::in_place ? staged_.get() : file_.get();
  }
  Result<> write(std::string_view bytes) { return write_all(fd(), bytes); }
  // `written`, the result of a write through fd(). For an output written in place that write went
  // to its scratch file, and a failure says so and names the temporary folder (scratch_written).
  Result<> written(Result<> written) const;

  // Closes the file, reporting a failed close, and renames it onto the output path (a file
  // without a name gets a temporary name first, removed again if the rename fails). An output
  // written in place is emptied only now and the scratch file copied into it; a failure of that
  // copy leaves it partly written, as any failed write does.
  Result<> commit();

  // Without a commit, the destructor drops the new file or the scratch file, and an output
  // written in place keeps its old content; a pipe or a device keeps what was written to it.

 private:
  enum class Kind { unnamed, named, in_place, direct };

  AtomicOutput(Kind kind, UniqueFd file, UniqueFd staged, std::optional<TempFile> temp,
               std::string target)
      : kind_(kind),
        file_(std::move(file)),
        staged_(std::move(staged)),
        temp_(std::move(temp)),
        target_(std::move(target)) {}

  // The existing regular file `path`, written in place: opened for writing without emptying it,
  // and its scratch file made.
  static Result<AtomicOutput> in_place(std::string path);
  Result<> copy_in_place();

  Kind kind_;
  UniqueFd file_;                 // unnamed: the file without a name; in_place, direct: the output
  UniqueFd staged_;               // in_place: the scratch file that holds the bytes until commit
  std::optional<TempFile> temp_;  // named: the temporary file
  std::string target_;
};

}  // namespace platform

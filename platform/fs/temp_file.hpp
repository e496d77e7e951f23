// Temporary files: named ones, removed when their owner goes away or a signal ends the run unless
// renamed into place first, and scratch files that only a descriptor reaches.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/error/error.hpp"
#include "platform/fs/signal_cleanup.hpp"
#include "platform/fs/unique_fd.hpp"

namespace platform {

// The system's temporary folder: TMPDIR when set and not empty, else /tmp.
std::string temp_dir();

// A scratch file in temp_dir(), open for reading and writing: created as ".tmp" and 6 random
// letters and digits, exclusively, readable and writable by its owner only, and its name removed
// at once, so that it goes with its last descriptor however the process ends (SIGKILL and the
// out-of-memory killer too). A failure reads "creating a scratch file in {folder}" over the
// operating system's error, the folder followed by " (from TMPDIR)" where TMPDIR names it: a
// missing or full temporary folder must not read like a missing input or a full output disk, as
// the user needs to know which folder to mend.
Result<UniqueFd> open_scratch_file();

// `written`, the result of writing a scratch file, its failure reading "writing a scratch file in
// {folder}" over the cause, the folder shown as above.
Result<> scratch_written(Result<> written);

class TempFile {
 public:
  // Creates ".tmp" and 6 random letters and digits in `folder`, with permissions `mode` less the
  // umask, and keeps it open for reading and writing. Never an existing file: the name is created
  // exclusively, and drawn again while it is taken. Fails with the operating system's error of
  // creating a file in that folder.
  static Result<TempFile> create_in(const std::string& folder, mode_t mode);
  // Gives `file`, a file without a name in `folder` (opened with O_TMPFILE), a name drawn as
  // above there, and keeps it open. Fails with the operating system's error of linking it, and
  // closes the file then.
  static Result<TempFile> name_in(const std::string& folder, UniqueFd file);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // Closes and removes the file, unless it was renamed.
  ~TempFile();

  int fd() const { return file_.get(); }

  // Closes the descriptor now and keeps the file; a failed close is reported.
  Result<> close() { return file_.close(); }
  // Renames the file onto `target`, replacing what is there; from then on it is not removed.
  // Fails with the operating system's error and leaves the file where it was.
  Result<> rename_to(const std::string& target);

 private:
  TempFile(std::string path, UniqueFd file, CleanupEntry cleanup)
      : path_(std::move(path)), file_(std::move(file)), cleanup_(std::move(cleanup)) {}
  void remove();

  std::string path_;  // empty once renamed or moved from
  UniqueFd file_;
  CleanupEntry cleanup_;
};

}  // namespace platform

// Named temporary files, removed when their owner goes away or a signal ends the run, unless
// renamed into place first.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/error/error.hpp"
#include "platform/fs/signal_cleanup.hpp"
#include "platform/fs/unique_fd.hpp"

namespace platform {

// The system's temporary folder: TMPDIR when set and not empty, else /tmp.
std::string temp_dir();

class TempFile {
 public:
  // Creates ".tmp" and 6 random letters and digits in temp_dir(), readable and writable by its
  // owner only, and keeps it open for reading and writing.
  static Result<TempFile> create();
  // The same in `folder`, with permissions `mode` less the umask. Never an existing file: the
  // name is created exclusively, and drawn again while it is taken. Fails with the operating
  // system's error of creating a file in that folder.
  static Result<TempFile> create_in(const std::string& folder, mode_t mode);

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

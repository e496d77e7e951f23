// Named temporary files in the system's temporary folder, removed when their owner goes away.
#pragma once

#include <string>

#include "platform/error/error.hpp"

namespace platform {

// The system's temporary folder: TMPDIR when set and not empty, else /tmp.
std::string temp_dir();

class TempFile {
 public:
  // Creates ".tmp" and 6 random letters and digits in temp_dir(), exclusively (never an existing
  // file), readable and writable by its owner only, and keeps it open for writing. Fails with the
  // operating system's error.
  static Result<TempFile> create();

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // Closes and removes the file.
  ~TempFile();

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

 private:
  TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  void release();

  std::string path_;
  int fd_ = -1;
};

}  // namespace platform

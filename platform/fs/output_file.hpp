// Output files written in place: created (or emptied) with permissions 0666 less the umask.
#pragma once

#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/fs/unique_fd.hpp"

namespace platform {

class OutputFile {
 public:
  // The error is the operating system's own, without the path: callers decide on context.
  static Result<OutputFile> create(const std::string& path);

  int fd() const { return file_.get(); }

  Result<> write(std::string_view bytes) { return write_all(file_.get(), bytes); }

  // Closes the file now, reporting a failed close.
  Result<> close() { return file_.close(); }

 private:
  explicit OutputFile(UniqueFd file) : file_(std::move(file)) {}
  UniqueFd file_;
};

}  // namespace platform

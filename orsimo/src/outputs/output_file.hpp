// One output file of a run under the path it is named by: created before the work, written whole,
// put in place only when every output of the run is complete.
#pragma once

#include <string>
#include <utility>

#include "platform/error/error.hpp"
#include "platform/fs/atomic_output.hpp"

namespace orsimo {

class OutputFile {
 public:
  // Creates the file's temporary in the folder of `path` (or opens a pipe, a device or
  // /dev/stdout for writing as it is). A failure reads "creating {path}" over the system's error.
  static platform::Result<OutputFile> create(std::string path);

  // Calls write(platform::AtomicOutput&) -> platform::Result<>, which writes the whole file; its
  // failure reads "writing {path}" over the cause.
  template <class Write>
  platform::Result<> write(Write&& write) {
    return named(file_.written(std::forward<Write>(write)(file_)));
  }

  // Puts the complete file in place (closes and renames it); a failure reads "writing {path}"
  // over the system's error.
  platform::Result<> commit() { return named(file_.commit()); }

 private:
  OutputFile(std::string path, platform::AtomicOutput file)
      : path_(std::move(path)), file_(std::move(file)) {}

  platform::Result<> named(platform::Result<> result) const;

  std::string path_;
  platform::AtomicOutput file_;
};

}  // namespace orsimo

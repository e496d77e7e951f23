// Where writing to an output path lands: the file to replace, or a path that can only be written
// through.
#pragma once

#include <string>

#include "platform/error/error.hpp"

namespace platform {

struct WriteTarget {
  enum class Kind {
    replace,  // a regular file, existing or not, that a complete output may be renamed onto
    direct,   // to be opened and written as it is
  };
  Kind kind;
  // replace: the path with the symbolic links of its last component followed to their end;
  // direct: the path as given.
  std::string path;
};

// Direct for an existing file that is not a regular file (a pipe, a terminal, /dev/null, a
// folder), for a link through /proc, which names an open descriptor (/dev/stdout, /dev/fd/1),
// and for a path that cannot name a new file (empty, ending in '/' or "..", too long a name), so
// that opening it gives the operating system's own verdict. Fails with the operating system's
// error when the links loop or cannot be read.
Result<WriteTarget> find_write_target(const std::string& path);

// Whether writing to `path` may seek, as a file whose parts are filled in out of order needs:
// false for a pipe or a socket (decided from stat, without opening a pipe, which would wait for a
// reader) and for a character device that cannot seek (a terminal), opened without waiting to ask
// it; true for anything else, also a path that does not exist or cannot be looked at, whose
// opening gives the operating system's own verdict later.
bool output_can_seek(const std::string& path);

// The folder part of `path`: "." for a bare name, "/" for a name in the root.
std::string folder_of(const std::string& path);

}  // namespace platform

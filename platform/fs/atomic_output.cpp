#include "platform/fs/atomic_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/write_target.hpp"

namespace platform {

Result<AtomicOutput> AtomicOutput::create(const std::string& path) {
  auto target = find_write_target(path);
  if (!target) return fail(std::move(target.error()));
  if (target->kind == WriteTarget::Kind::direct) {
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file) return fail(Error::last_os());
    return AtomicOutput(std::nullopt, std::move(file), path);
  }
  // Renaming ignores the old file's permissions: a file the user keeps read-only stays refused.
  if (::faccessat(AT_FDCWD, target->path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    return fail(Error::last_os());
  }
  auto temp = TempFile::create_in(folder_of(target->path), 0666);
  if (!temp) {
    // A folder that takes no new file may still hold an output that may be written: it is
    // emptied and written in place, as it would be without a replacement, not refused.
    const int code = temp.error().os_code();
    if (code == EACCES || code == EPERM) {
      UniqueFd file(::open(target->path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
      if (file) return AtomicOutput(std::nullopt, std::move(file), std::move(target->path));
    }
    return fail(std::move(temp.error()));
  }
  // Emptying a file in place keeps its permissions; its replacement must keep them too, or a file
  // the user made private would become readable by others.
  struct stat existing;
  if (::stat(target->path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ::fchmod(temp->fd(), existing.st_mode & 0777) != 0) {
    return fail(Error::last_os());
  }
  return AtomicOutput(std::move(*temp), UniqueFd(), std::move(target->path));
}

Result<> AtomicOutput::commit() {
  if (!temp_) return direct_.close();
  if (auto closed = temp_->close(); !closed) return closed;
  return temp_->rename_to(target_);
}

}  // namespace platform

#include "platform/fs/atomic_output.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/buffered_writer.hpp"
#include "platform/fs/write_target.hpp"

namespace platform {

namespace {

// The buffer of the copy into an output written in place, where the kernel cannot copy between
// the two files itself.
constexpr std::size_t kCopyBuffer = std::size_t{1} << 16;

// open(2)'s answers for O_TMPFILE where the file system (or the kernel) has no files without
// names.
bool no_unnamed_files(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Whether the process may remove other users' files from a folder with the sticky bit: it holds
// CAP_FOWNER in its effective set (root, unless a container took that from it).
bool may_override_sticky_bit() {
  __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Whether the sticky bit of `folder` would refuse the rename onto `existing`, a file in it: the
// process owns neither the file nor the folder, and may not override the bit. The rename would
// fail only at the end, after all the work.
bool sticky_bit_refuses(const std::string& folder, const struct stat& existing) {
  struct stat dir;
  if (::stat(folder.c_str(), &dir) != 0 || (dir.st_mode & S_ISVTX) == 0) return false;
  const uid_t user = ::geteuid();
  return existing.st_uid != user && dir.st_uid != user && !may_override_sticky_bit();
}

// Gives the new file `fd` what emptying `existing` in place would keep: its permissions, and its
// owner and group as far as the process may give them (only root gives a file away; a user may
// still keep a group of their own). What the process may not give stays as created.
Result<> keep_owner_and_modes(int fd, const struct stat& existing) {
  if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    // EINVAL: an owner or group that the process's user namespace cannot name.
    if (errno != EPERM && errno != EINVAL) return fail(Error::last_os());
    if (::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0 && errno != EPERM &&
        errno != EINVAL) {
      return fail(Error::last_os());
    }
  }
  // After the owner: giving a file away clears its set-user-ID and set-group-ID bits.
  if (::fchmod(fd, existing.st_mode & 0777) != 0) return fail(Error::last_os());
  return {};
}

}  // namespace

Result<AtomicOutput> AtomicOutput::create(const std::string& path) {
  auto target = find_write_target(path);
  if (!target) return fail(std::move(target.error()));
  if (target->kind == WriteTarget::Kind::direct) {
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file) return fail(Error::last_os());
    return AtomicOutput(Kind::direct, std::move(file), UniqueFd(), std::nullopt, path);
  }
  // Renaming ignores the old file's permissions: a file the user keeps read-only stays refused.
  if (::faccessat(AT_FDCWD, target->path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    return fail(Error::last_os());
  }
  struct stat existing;
  const bool replaces = ::stat(target->path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  const std::string folder = folder_of(target->path);
  if (replaces && sticky_bit_refuses(folder, existing)) return in_place(std::move(target->path));

  Kind kind = Kind::unnamed;
  UniqueFd unnamed(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  std::optional<TempFile> named;
  if (!unnamed) {
    const int open_error = errno;
    auto temp = no_unnamed_files(open_error) ? TempFile::create_in(folder, 0666)
                                             : Result<TempFile>(fail(Error::os(open_error)));
    if (!temp) {
      // A folder that takes no new file may still hold an output that may be written: it is
      // written in place, as it would be without a replacement, not refused.
      const int code = temp.error().os_code();
      if (replaces && (code == EACCES || code == EPERM)) return in_place(std::move(target->path));
      return fail(std::move(temp.error()));
    }
    kind = Kind::named;
    named = std::move(*temp);
  }
  if (replaces) {
    if (auto kept = keep_owner_and_modes(named ? named->fd() : unnamed.get(), existing); !kept) {
      return fail(std::move(kept.error()));
    }
  }
  return AtomicOutput(kind, std::move(unnamed), UniqueFd(), std::move(named),
                      std::move(target->path));
}

Result<AtomicOutput> AtomicOutput::in_place(std::string path) {
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!file) return fail(Error::last_os());
  auto staged = open_scratch_file();
  if (!staged) return fail(std::move(staged.error()));
  return AtomicOutput(Kind::in_place, std::move(file), std::move(*staged), std::nullopt,
                      std::move(path));
}

Result<> AtomicOutput::written(Result<> written) const {
  if (kind_ != Kind::in_place) return written;
  return scratch_written(std::move(written));
}

Result<> AtomicOutput::copy_in_place() {
  auto size = file_size(staged_.get());
  if (!size) return fail(std::move(size.error()));
  if (::ftruncate(file_.get(), 0) != 0) return fail(Error::last_os());
  BufferedWriter out(file_.get(), kCopyBuffer);
  if (auto copied = out.copy_from(staged_.get(), 0, *size); !copied) return copied;
  staged_ = UniqueFd();
  return file_.close();
}

Result<> AtomicOutput::commit() {
  switch (kind_) {
    case Kind::direct:
      return file_.close();
    case Kind::in_place:
      return copy_in_place();
    case Kind::unnamed: {
      // Named only now, so that nothing but this short span can leave it behind.
      auto temp = TempFile::name_in(folder_of(target_), std::move(file_));
      if (!temp) return fail(std::move(temp.error()));
      temp_ = std::move(*temp);
      break;
    }
    case Kind::named:
      break;
  }
  if (auto closed = temp_->close(); !closed) return closed;
  return temp_->rename_to(target_);
}

}  // namespace platform

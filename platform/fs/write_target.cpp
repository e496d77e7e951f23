/*
 * Decides how an output path is written. find_write_target stats the path, then follows the links
 * of its last component one readlink at a time until a non-link gives replace, or a case left to
 * open() gives direct. output_can_seek decides from stat and opens only character devices to ask
 * lseek.
 */
#include "platform/fs/write_target.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/fs/unique_fd.hpp"

namespace platform {

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

bool names_no_new_file(std::string_view path) {
  if (path.empty() || path.back() == '/') return true;
  // For "a/b", rfind gives 1 and the name is "b"; for a bare "b", npos + 1 wraps to 0, so the
  // whole path is the name.
  const std::string_view name = path.substr(path.rfind('/') + 1);
  return name == "." || name == ".." || name.size() > NAME_MAX;
}

bool resolves_into_proc(const std::string& folder) {
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) return false;
  return std::string_view(resolved).starts_with("/proc/");
}

}  // namespace

bool output_can_seek(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return true;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return false;
  if (!S_ISCHR(st.st_mode)) return true;
  const UniqueFd device(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // A failed open answers true and leaves the verdict to the later open; only ESPIPE from lseek
  // means the device cannot seek.
  return !device || ::lseek(device.get(), 0, SEEK_CUR) >= 0 || errno != ESPIPE;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Result<WriteTarget> find_write_target(const std::string& path) {
  const WriteTarget direct{WriteTarget::Kind::direct, path};
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return direct;
  std::string target = path;
  for (int links = 0;; ++links) {
    if (names_no_new_file(target)) return direct;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return WriteTarget{WriteTarget::Kind::replace, std::move(target)};
    }
    const std::string folder = folder_of(target);
    if (resolves_into_proc(folder)) return direct;
    // After 40 links have been read, finding a 41st fails with ELOOP.
    if (links == kMaxLinks) return fail(Error::os(ELOOP));
    char link[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
    if (length < 0) return fail(Error::last_os());
    // A result that fills the whole buffer may be cut short, so it is refused rather than
    // followed.
    if (static_cast<std::size_t>(length) == sizeof link) return fail(Error::os(ENAMETOOLONG));
    const std::string_view text(link, static_cast<std::size_t>(length));
    // A relative link is read against the link's own folder: "out/x" pointing to "y" becomes
    // "out/y".
    target = text.starts_with('/') ? std::string(text) : folder + "/" + std::string(text);
  }
}

}  // namespace platform

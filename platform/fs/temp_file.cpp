#include "platform/fs/temp_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <expected>
#include <optional>
#include <random>
#include <utility>

#include "platform/text/utf8.hpp"

namespace platform {

namespace {

constexpr std::string_view kNameChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kAttempts = 1 << 16;

std::string random_name(std::mt19937_64& rng) {
  std::string name = ".tmp";
  for (int i = 0; i < 6; ++i) name += kNameChars[rng() % kNameChars.size()];
  return name;
}

// Why a drawn name was not kept: plain values, as they arise inside a CleanupSection, where
// making an error would allocate.
struct NameRefusal {
  int os_error = 0;  // EEXIST: the name is taken, and another is drawn
  std::optional<CleanupRefusal> cleanup;
};

// Draws names in `folder` until `make(path)` succeeds with one. `make` runs inside a
// CleanupSection, so that a file appearing (or going) under the name and the name's registration
// change together; it allocates nothing, and returns std::expected<T, NameRefusal>.
template <class T, class Make>
Result<T> with_new_name(const std::string& folder, Make make) {
  std::random_device seed;
  std::mt19937_64 rng((std::uint64_t{seed()} << 32) ^ seed());
  // Another process may hold the name drawn: draw again.
  for (int attempt = 0;; ++attempt) {
    std::string path = folder + "/" + random_name(rng);
    NameRefusal refusal;
    {
      const CleanupSection section;
      std::expected<T, NameRefusal> made = make(path);
      if (made) return std::move(*made);
      refusal = made.error();
    }
    if (refusal.cleanup) return fail(cleanup_refusal_error(*refusal.cleanup));
    if (refusal.os_error != EEXIST || attempt + 1 == kAttempts) {
      return fail(Error::os(refusal.os_error));
    }
  }
}

// Links the file without a name open as `fd` at `path`: by its descriptor where the process may
// (Linux 6.10 lets the opener, earlier kernels ask CAP_DAC_READ_SEARCH), else through its link
// `proc_path` in /proc. Sets errno and returns false on failure.
bool link_unnamed(int fd, const char* proc_path, const char* path) {
  if (::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0) return true;
  if (errno != ENOENT && errno != EPERM) return false;
  return ::linkat(AT_FDCWD, proc_path, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
}

// TMPDIR when set and not empty.
const char* tmpdir_variable() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : nullptr;
}

// A failure of a scratch file: "{doing} a scratch file in {folder}" over `cause`.
Error scratch_error(Error cause, std::string_view doing) {
  return std::move(cause).context(fmt::format("{} a scratch file in {}{}", doing,
                                              lossy_utf8(temp_dir()),
                                              tmpdir_variable() ? " (from TMPDIR)" : ""));
}

}  // namespace

std::string temp_dir() {
  const char* tmpdir = tmpdir_variable();
  return tmpdir ? tmpdir : "/tmp";
}

Result<UniqueFd> open_scratch_file() {
  auto file = with_new_name<UniqueFd>(
      temp_dir(), [](const std::string& path) -> std::expected<UniqueFd, NameRefusal> {
        UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!file) return std::unexpected(NameRefusal{errno, std::nullopt});
        // The name is gone before a signal handler could look for it: none needs registering.
        if (::unlink(path.c_str()) != 0) return std::unexpected(NameRefusal{errno, std::nullopt});
        return file;
      });
  if (!file) return fail(scratch_error(std::move(file.error()), "creating"));
  return file;
}

Result<> scratch_written(Result<> written) {
  if (written) return written;
  return fail(scratch_error(std::move(written.error()), "writing"));
}

Result<TempFile> TempFile::create_in(const std::string& folder, mode_t mode) {
  return with_new_name<TempFile>(
      folder, [mode](std::string& path) -> std::expected<TempFile, NameRefusal> {
        UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (!file) return std::unexpected(NameRefusal{errno, std::nullopt});
        auto cleanup = CleanupEntry::add(path);
        if (!cleanup) {
          ::unlink(path.c_str());
          return std::unexpected(NameRefusal{0, cleanup.error()});
        }
        return TempFile(std::move(path), std::move(file), std::move(*cleanup));
      });
}

Result<TempFile> TempFile::name_in(const std::string& folder, UniqueFd file) {
  char proc_path[32] = "/proc/self/fd/";
  constexpr std::size_t prefix = sizeof "/proc/self/fd/" - 1;
  *std::to_chars(proc_path + prefix, proc_path + sizeof proc_path - 1, file.get()).ptr = '\0';
  return with_new_name<TempFile>(
      folder, [&](std::string& path) -> std::expected<TempFile, NameRefusal> {
        if (!link_unnamed(file.get(), proc_path, path.c_str())) {
          return std::unexpected(NameRefusal{errno, std::nullopt});
        }
        auto cleanup = CleanupEntry::add(path);
        if (!cleanup) {
          ::unlink(path.c_str());
          return std::unexpected(NameRefusal{0, cleanup.error()});
        }
        return TempFile(std::move(path), std::move(file), std::move(*cleanup));
      });
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      file_(std::move(other.file_)),
      cleanup_(std::move(other.cleanup_)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
    file_ = std::move(other.file_);
    cleanup_ = std::move(other.cleanup_);
  }
  return *this;
}

TempFile::~TempFile() {
  remove();
}

void TempFile::remove() {
  file_ = UniqueFd();
  if (path_.empty()) return;
  const CleanupSection section;
  ::unlink(path_.c_str());
  cleanup_.reset();
  path_.clear();
}

Result<> TempFile::rename_to(const std::string& target) {
  int rename_error = 0;
  {
    const CleanupSection section;
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      rename_error = errno;
    } else {
      cleanup_.reset();
      path_.clear();
    }
  }
  // Made after the section: making an error allocates.
  if (rename_error != 0) return fail(Error::os(rename_error));
  return {};
}

}  // namespace platform

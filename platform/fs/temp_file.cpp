#include "platform/fs/temp_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <random>
#include <utility>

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

}  // namespace

std::string temp_dir() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

Result<TempFile> TempFile::create() {
  return create_in(temp_dir(), 0600);
}

Result<TempFile> TempFile::create_in(const std::string& folder, mode_t mode) {
  std::random_device seed;
  std::mt19937_64 rng((std::uint64_t{seed()} << 32) ^ seed());
  // Another process may hold the name drawn: draw again.
  for (int attempt = 0;; ++attempt) {
    std::string path = folder + "/" + random_name(rng);
    // Failures are kept as plain values in the section and become errors after it: making an
    // error allocates, which a section must not.
    int open_error = 0;
    std::optional<CleanupRefusal> refusal;
    {
      const CleanupSection section;
      UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
      if (!file) {
        open_error = errno;
      } else if (auto cleanup = CleanupEntry::add(path); cleanup) {
        return TempFile(std::move(path), std::move(file), std::move(*cleanup));
      } else {
        ::unlink(path.c_str());
        refusal = cleanup.error();
      }
    }
    if (refusal) return fail(cleanup_refusal_error(*refusal));
    if (open_error != EEXIST || attempt + 1 == kAttempts) return fail(Error::os(open_error));
  }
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

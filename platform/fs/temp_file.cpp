#include "platform/fs/temp_file.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <random>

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
  const std::string dir = temp_dir();
  std::random_device seed;
  std::mt19937_64 rng((std::uint64_t{seed()} << 32) ^ seed());
  // Another process may hold the name drawn: draw again.
  for (int attempt = 0;; ++attempt) {
    std::string path = dir + "/" + random_name(rng);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return TempFile(std::move(path), fd);
    if (errno != EEXIST || attempt + 1 == kAttempts) return fail(Error::last_os());
  }
}

TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    other.fd_ = -1;
    other.path_.clear();
  }
  return *this;
}

TempFile::~TempFile() {
  release();
}

void TempFile::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace platform

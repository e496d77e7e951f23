// A temporary directory for a test's files, removed with everything in it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  // Writes `bytes` to the file `name` in the directory and returns its path.
  std::string write(std::string_view name, std::string_view bytes) const;

  std::string path(std::string_view name) const { return (path_ / std::string(name)).string(); }
  std::string folder() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string TempDir::write(std::string_view name, std::string_view bytes) const {
  const std::string file = path(name);
  write_file(file, bytes);
  return file;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The names in a folder, sorted, hidden ones included.
inline std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A private folder whose subfolder "tmp" is TMPDIR while the object lives, so that a test can see
// the temporaries a run leaves behind; the previous TMPDIR, or its absence, comes back at the end.
// Tests that use it must not run on other threads at the same time, as the environment is shared.
class ScopedTmpdir {
 public:
  ScopedTmpdir() {
    std::filesystem::create_directory(tmp());
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", tmp().c_str(), 1);
  }
  ScopedTmpdir(const ScopedTmpdir&) = delete;
  ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;
  // TMPDIR is restored before the folder (the member below) is removed.
  ~ScopedTmpdir() {
    old_ ? (void)::setenv("TMPDIR", old_->c_str(), 1) : (void)::unsetenv("TMPDIR");
  }

  std::string path(std::string_view name) const { return dir_.path(name); }
  std::string tmp() const { return dir_.path("tmp"); }
  // The names in the private folder ("tmp" among them) and in TMPDIR, sorted.
  std::vector<std::string> names() const { return names_in(dir_.folder()); }
  std::vector<std::string> tmp_names() const { return names_in(tmp()); }

 private:
  TempDir dir_;
  std::optional<std::string> old_;
};

}  // namespace test_support

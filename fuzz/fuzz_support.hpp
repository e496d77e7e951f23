// What the harnesses share: a private temporary file for the readers that take a path, a memory
// file for the ones that take a descriptor, and argument vectors cut from the fuzzer's bytes.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/file_io.hpp"
#include "platform/fs/unique_fd.hpp"

namespace fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Ends the run as a finding: libFuzzer saves the input that got here.
[[noreturn]] inline void violated(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// One file of a given name in a directory of its own under the temporary directory, rewritten
// for every input and removed with its directory when the process ends normally.
class TempInput {
 public:
  explicit TempInput(std::string_view file_name) {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) violated("cannot create a temporary directory");
    dir_ = pattern;
    path_ = (std::filesystem::path(dir_) / file_name).string();
  }
  TempInput(const TempInput&) = delete;
  TempInput& operator=(const TempInput&) = delete;
  ~TempInput() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Replaces the file's content; returns its path.
  const std::string& write(std::string_view bytes) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) violated("cannot write the temporary input");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      violated("short write of the temporary input");
    }
    std::fclose(file);
    return path_;
  }

  const std::string& path() const { return path_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string path_;
};

// An anonymous in-memory file holding `bytes`, positioned at its start; closed on scope exit.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : file_(::memfd_create("fuzz-input", 0)) {
    if (!file_) violated("memfd_create failed");
    if (!platform::write_all(file_.get(), bytes)) violated("cannot fill the memory file");
    if (::lseek(file_.get(), 0, SEEK_SET) != 0) violated("cannot rewind the memory file");
  }
  int fd() const { return file_.get(); }

 private:
  platform::UniqueFd file_;
};

// The program's path followed by the input's pieces between NUL bytes: each NUL ends one
// argument, so a seed file is a command line written with NULs between its words.
inline std::vector<std::string> argument_vector(std::string_view program, std::string_view bytes) {
  std::vector<std::string> args{std::string(program)};
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\0');
    args.emplace_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return args;
}

// What every command-line report must hold: a text, status 0 (help, version on standard output)
// or 2 (an error on standard error).
template <class Report>
void check_report(const Report& report) {
  if (report.text().empty()) violated("empty report");
  if (report.status != 0 && report.status != 2) violated("report status not 0 or 2");
  if (report.status == 2 && report.to_stdout) violated("error report on standard output");
}

}  // namespace fuzz

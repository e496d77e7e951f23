// Our reader against pyBigWig on bigWig files written by other tools, taken from Debian packages.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "bigwig_fixture.hpp"
#include "platform/bigwig/reader.hpp"

namespace {

namespace fs = std::filesystem;
using platform::bigwig::Reader;

// Uses $PYTHON when it is set and non-empty, otherwise /usr/bin/python3.
std::string python() {
  const char* p = std::getenv("PYTHON");
  return p && *p ? p : "/usr/bin/python3";
}

fs::path helper_script() {
  // The helper script sits next to this source file.
  return fs::path(__FILE__).parent_path() / "bigwig_pyvalues.py";
}

// Downloads and unpacks the packages once into a cache folder; empty when that is impossible.
std::vector<fs::path> real_files() {
  // The cache folder lives under $TMPDIR, or /tmp when that is unset or empty.
  const char* tmp = std::getenv("TMPDIR");
  const fs::path cache = fs::path(tmp && *tmp ? tmp : "/tmp") / "velkin-orsimo-debs";
  const fs::path done = cache / "unpacked.ok";
  // The marker file is touched only after the download and every unpack succeed, so a later run
  // reuses the unpacked files and a failed run tries again.
  if (!fs::exists(done)) {
    const std::string command =
        "mkdir -p '" + cache.string() + "' && cd '" + cache.string() +
        "' && apt-get download augustus-doc r-bioc-rtracklayer >/dev/null 2>&1"
        " && for d in *.deb; do dpkg -x \"$d\" x || exit 1; done && touch unpacked.ok";
    // Any failed step yields no files, and the test then skips.
    if (std::system(command.c_str()) != 0) return {};
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(cache / "x")) {
    if (entry.path().extension() == ".bw") files.push_back(entry.path());
  }
  // Sorting fixes the file order, and with it which answers file belongs to which bigWig.
  std::sort(files.begin(), files.end());
  return files;
}

struct Cursor {
  const std::string& bytes;
  std::size_t at = 0;
  bool done() const { return at >= bytes.size(); }
  std::uint32_t u32() {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    at += 4;
    return v;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(bytes[at++]); }
  std::string text(std::size_t n) {
    std::string s = bytes.substr(at, n);
    at += n;
    return s;
  }
};

// Runs every query of pyBigWig's answers on our reader; returns the number of queries compared.
std::size_t compare_with_pybigwig(const fs::path& file, const fs::path& answers) {
  std::ifstream in(answers, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Cursor c{bytes};
  // The answers start with one byte that tells whether pyBigWig opened the file. Both readers must
  // agree, and nothing is compared when either one failed.
  const bool opened = c.u8() != 0;
  auto reader = Reader::open(file.string());
  EXPECT_EQ(static_cast<bool>(reader), opened) << file;
  if (!reader || !opened) return 0;
  std::size_t compared = 0;
  std::vector<float> ours;
  while (!c.done()) {
    // Each record holds the name length and name, start, end, and one byte for whether pyBigWig
    // answered. When it did, end − start floats follow.
    const std::string name = c.text(c.u32());
    const std::uint32_t start = c.u32();
    const std::uint32_t end = c.u32();
    const bool ok = c.u8() != 0;
    ours.assign(end - start, 0.0f);
    const auto result = reader->values(name, start, end, ours);
    EXPECT_EQ(static_cast<bool>(result), ok) << file << " " << name << ":" << start << "-" << end;
    // A failed query has no floats stored after it, so there is nothing to skip.
    if (!ok) continue;
    for (std::uint32_t i = 0; i < end - start; ++i) {
      float theirs;
      std::memcpy(&theirs, bytes.data() + c.at + i * 4, 4);
      const bool same =
          (std::isnan(theirs) && std::isnan(ours[i])) || std::memcmp(&theirs, &ours[i], 4) == 0;
      // Reports only the first differing base, then stops comparing this file.
      if (!same) {
        ADD_FAILURE() << file << " " << name << ":" << start + i << " pyBigWig " << theirs
                      << " ours " << ours[i];
        return compared;
      }
    }
    c.at += std::size_t{end - start} * 4;
    ++compared;
  }
  return compared;
}

TEST(BigWigRealFiles, ValuesEqualPyBigWig) {
  std::vector<fs::path> files = real_files();
  if (files.empty()) GTEST_SKIP() << "the Debian packages with bigWig files cannot be fetched";
  const fs::path pybigwig_file = "/usr/lib/python3/dist-packages/pyBigWigTest/test.bw";
  // The installed test file, when present, is appended after the sort and so gets the last answers
  // index.
  if (fs::exists(pybigwig_file)) files.push_back(pybigwig_file);
  bigwig_fixture::TempDir scratch;
  std::string command = python() + " '" + helper_script().string() + "' '" + scratch.path() + "'";
  for (const fs::path& file : files) command += " '" + file.string() + "'";
  // The script gets the scratch folder, then the file paths in this order; answers for files[i]
  // are read from i.bin.
  ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
  std::size_t compared = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    compared +=
        compare_with_pybigwig(files[i], fs::path(scratch.path()) / (std::to_string(i) + ".bin"));
  }
  // These minimum counts require the packages to still supply enough files and queries for the
  // comparison to mean something.
  EXPECT_GE(files.size(), 34u);
  EXPECT_GT(compared, 3000u);
}

}  // namespace

// The I/O calls of platform/fs and the buffered reader and writer built on them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../common/temp_dir.hpp"
#include "platform/fs/buffered_reader.hpp"
#include "platform/fs/buffered_writer.hpp"
#include "platform/fs/file_io.hpp"
#include "platform/fs/unique_fd.hpp"

namespace {

using test_support::read_file;
using test_support::TempDir;

platform::UniqueFd open_file(const std::string& path, int flags) {
  return platform::UniqueFd(::open(path.c_str(), flags | O_CLOEXEC, 0600));
}

TEST(FileIo, WholeReadsAndWritesAtOffsets) {
  TempDir dir;
  const platform::UniqueFd file = open_file(dir.path("f"), O_RDWR | O_CREAT);
  ASSERT_TRUE(file);
  ASSERT_TRUE(platform::write_all(file.get(), "0123456789"));
  ASSERT_TRUE(platform::write_all_at(file.get(), "ab", 4));
  EXPECT_EQ(read_file(dir.path("f")), "0123ab6789");
  auto size = platform::file_size(file.get());
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 10u);

  char four[4];
  ASSERT_TRUE(platform::read_exact_at(file.get(), four, 3));
  EXPECT_EQ(std::string(four, 4), "3ab6");
  auto tail = platform::read_some_at(file.get(), four, 8);
  ASSERT_TRUE(tail);
  EXPECT_EQ(*tail, 2u);
  // Past the end, also at offsets no file can reach.
  for (const std::uint64_t offset : {std::uint64_t{7}, std::uint64_t{10},
                                     std::uint64_t{std::numeric_limits<std::int64_t>::max()},
                                     std::numeric_limits<std::uint64_t>::max()}) {
    SCOPED_TRACE(offset);
    auto short_read = platform::read_exact_at(file.get(), four, offset);
    ASSERT_FALSE(short_read);
    EXPECT_EQ(short_read.error().report(), "Error: failed to fill whole buffer\n");
  }
}

// Every way of putting bytes, around and across the end of a small buffer, gives the bytes in
// the order they were put; the position counts them all, buffered or not.
TEST(BufferedWriter, PassesTheBytesInOrderWhateverTheirSizes) {
  TempDir dir;
  const platform::UniqueFd file = open_file(dir.path("out"), O_WRONLY | O_CREAT);
  ASSERT_TRUE(file);
  platform::BufferedWriter out(file.get(), 32);
  std::string expected;
  const auto put = [&](std::string_view text) {
    out.put(text);
    expected += text;
  };
  put("head");
  out.put('|');
  expected += '|';
  put(std::string(27, 'a'));  // fills the buffer to the byte
  put(std::string(31, 'b'));  // does not fit: the buffer goes first
  put(std::string(32, 'c'));  // as large as the buffer: written directly
  put(std::string(100, 'd'));
  out.put_decimal(std::numeric_limits<std::int64_t>::min());
  out.put_decimal(std::numeric_limits<std::uint64_t>::max());
  out.put_decimal(0);
  expected += "-9223372036854775808184467440737095516150";
  out.format(5, [](char* at) { return std::copy_n("xyz", 3, at); });
  expected += "xyz";
  ASSERT_TRUE(out.write("tail\n"));
  expected += "tail\n";
  EXPECT_EQ(out.position(), expected.size());
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(out.position(), expected.size());
  EXPECT_EQ(read_file(dir.path("out")), expected);
}

// The first failure is kept and given by every call that reports, however many bytes follow.
TEST(BufferedWriter, KeepsTheFirstFailure) {
  const platform::UniqueFd full = open_file("/dev/full", O_WRONLY);
  ASSERT_TRUE(full);
  platform::BufferedWriter out(full.get(), 16);
  out.put("fits");
  EXPECT_TRUE(out.status());
  out.put(std::string(20, 'x'));
  const std::string report = "Error: No space left on device (os error 28)\n";
  ASSERT_FALSE(out.status());
  EXPECT_EQ(out.status().error().report(), report);
  for (int i = 0; i < 100; ++i) out.put_decimal(i);
  auto written = out.write("more");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().report(), report);
  auto flushed = out.flush();
  ASSERT_FALSE(flushed);
  EXPECT_EQ(flushed.error().report(), report);
}

// copy_from appends a stretch of another file after the buffered bytes: between two files by the
// kernel, into a pipe (which the kernel cannot copy into) through the buffer.
TEST(BufferedWriter, CopiesAStretchOfAnotherFile) {
  TempDir dir;
  std::string source_text;
  for (int i = 0; i < 3000; ++i) source_text += std::to_string(i) + ",";
  const platform::UniqueFd source = open_file(dir.write("source", source_text), O_RDONLY);
  ASSERT_TRUE(source);
  const std::string expected = "<<" + source_text.substr(3, 5000) + ">>";

  const platform::UniqueFd file = open_file(dir.path("out"), O_WRONLY | O_CREAT);
  ASSERT_TRUE(file);
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  const platform::UniqueFd pipe_out(pipe_ends[0]);
  const platform::UniqueFd pipe_in(pipe_ends[1]);
  for (const int fd : {file.get(), pipe_in.get()}) {
    SCOPED_TRACE(fd == file.get() ? "file" : "pipe");
    platform::BufferedWriter out(fd, 64);
    out.put("<<");
    ASSERT_TRUE(out.copy_from(source.get(), 3, 5000));
    out.put(">>");
    EXPECT_EQ(out.position(), expected.size());
    ASSERT_TRUE(out.flush());
  }
  EXPECT_EQ(read_file(dir.path("out")), expected);
  char back[8192];
  auto got = platform::read_some(pipe_out.get(), back);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(back, *got), expected);

  // A stretch past the end of the file.
  const platform::UniqueFd other = open_file(dir.path("other"), O_WRONLY | O_CREAT);
  platform::BufferedWriter out(other.get(), 64);
  auto past = out.copy_from(source.get(), source_text.size() - 2, 10);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().report(), "Error: failed to fill whole buffer\n");
}

// Reads of any size across refills of the buffer give the file's bytes; at the end `read` gives
// fewer and `read_exact` fails.
TEST(BufferedReader, ReadsAcrossRefillsUntilTheEnd) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 10000; ++i) text += std::to_string(i * 7919) + ";";
  const platform::UniqueFd file = open_file(dir.write("in", text), O_RDONLY);
  ASSERT_TRUE(file);
  platform::BufferedReader in(file.get());
  std::string got;
  for (const std::size_t size : {1u, 3u, 8191u, 8192u, 8193u, 20000u}) {
    std::vector<char> piece(size);
    ASSERT_TRUE(in.read_exact(piece));
    got.append(piece.data(), size);
  }
  EXPECT_EQ(got, text.substr(0, got.size()));
  const std::size_t left = text.size() - got.size();
  std::vector<char> more(left + 10);
  auto short_read = in.read(more);
  ASSERT_TRUE(short_read);
  EXPECT_EQ(*short_read, left);
  EXPECT_EQ(std::string(more.data(), left), text.substr(got.size()));
  char one;
  auto at_end = in.read_exact(std::span(&one, 1));
  ASSERT_FALSE(at_end);
  EXPECT_EQ(at_end.error().report(), "Error: failed to fill whole buffer\n");
}

}  // namespace

/*
 * Checks platform::LineReader, which splits input at line feeds and reads either from a path
 * through open() or over any ByteSource. next(line) gives true with a line, false at the end, or
 * an error. A final line without a line feed is still given, and only one carriage return right
 * before a line feed is dropped. Failures of the source, invalid UTF-8 and missing files come back
 * as errors from next or open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../common/temp_dir.hpp"
#include "platform/fs/line_reader.hpp"

namespace {

TEST(LineReader, SplitsAtLineFeedsAndDropsOneCarriageReturn) {
  const test_support::TempDir dir;
  // Traced: "two\r\r\n" loses one \r and gives "two\r". "last\r" has no line feed after it, so its
  // \r stays.
  const std::string path = dir.write("lines.txt", "one\r\ntwo\r\r\n\nlast\r");
  auto reader = platform::LineReader::open(path);
  ASSERT_TRUE(reader);
  std::vector<std::string> lines;
  std::string line;
  while (true) {
    auto more = reader->next(line);
    ASSERT_TRUE(more);
    if (!*more) break;
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two\r", "", "last\r"}));
}

// A source that hands out its text a few bytes at a time, then fails or ends.
class PiecesSource final : public platform::ByteSource {
 public:
  PiecesSource(std::string text, std::size_t piece, bool fails)
      : text_(std::move(text)), piece_(piece), fails_(fails) {}
  platform::Result<std::size_t> read(std::span<char> buffer) override {
    // The failure comes only after all the text has been handed out. A source that does not fail
    // returns 0 there, which marks the end.
    if (at_ == text_.size() && fails_) return platform::fail("source failed");
    // Each read is capped by the piece size, the room in the buffer and the bytes left, so lines
    // straddle reads.
    const std::size_t n = std::min({piece_, buffer.size(), text_.size() - at_});
    text_.copy(buffer.data(), n, at_);
    at_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t piece_;
  bool fails_;
  std::size_t at_ = 0;
};

TEST(LineReader, ReadsTheLinesOfAByteSource) {
  // Pieces of 1 and 3 bytes split "\r\n" across reads. 8192 delivers the whole text in one read.
  for (const std::size_t piece : {1u, 3u, 8192u}) {
    SCOPED_TRACE(piece);
    PiecesSource source("one\r\ntwo\n\nlast", piece, false);
    platform::LineReader reader(source);
    std::vector<std::string> lines;
    std::string line;
    while (true) {
      auto more = reader.next(line);
      ASSERT_TRUE(more);
      if (!*more) break;
      lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last"}));
  }
  // In 2-byte pieces, the first next() gives "one". The second reaches the failure after reading
  // "tw", and it returns the error instead of the partial line.
  PiecesSource failing("one\ntw", 2, true);
  platform::LineReader reader(failing);
  std::string line;
  EXPECT_TRUE(*reader.next(line));
  auto failed = reader.next(line);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "source failed");
}

TEST(LineReader, InvalidUtf8AndMissingFilesFail) {
  const test_support::TempDir dir;
  // 0xFF is never valid in UTF-8. It sits on the second line, so the first next() still succeeds.
  const std::string path = dir.write("bad.txt", "ok\n\xFF\n");
  auto reader = platform::LineReader::open(path);
  ASSERT_TRUE(reader);
  std::string line;
  EXPECT_TRUE(*reader->next(line));
  auto bad = reader->next(line);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "stream did not contain valid UTF-8");
  auto missing = platform::LineReader::open(dir.path("missing.txt"));
  ASSERT_FALSE(missing);
  // A missing file reports the system's description and number.
  EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");
}

}  // namespace

#include <gtest/gtest.h>

#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/line_reader.hpp"
#include "platform/fs/temp_file.hpp"
#include "velkin/src/output/growing_file.hpp"

namespace velkin {
namespace {

// The lines a reader gets from the file, or the first error's message as the last line.
std::vector<std::string> read_lines(GrowingFile& file) {
  platform::LineReader reader(file);
  std::vector<std::string> lines;
  std::string line;
  while (true) {
    auto more = reader.next(line);
    if (!more) {
      lines.push_back("error: " + more.error().message());
      return lines;
    }
    if (!*more) return lines;
    lines.push_back(line);
  }
}

// The reader follows the writer, waiting at the end of what is published, and ends after the last
// published byte once the writing is complete; bytes written but not published are not read.
TEST(GrowingFile, ReaderFollowsThePublishedBytesUntilComplete) {
  auto temp = platform::open_scratch_file();
  ASSERT_TRUE(temp);
  GrowingFile file(temp->get());
  std::vector<std::string> lines;
  std::thread reader([&] { lines = read_lines(file); });
  std::string written;
  for (int i = 0; i < 2000; ++i) {
    const std::string line = "line " + std::to_string(i) + "\n";
    ASSERT_EQ(::write(temp->get(), line.data(), line.size()), static_cast<ssize_t>(line.size()));
    written += line;
    // Published now and then, mid-line too.
    if (i % 7 == 3) file.publish(written.size() - 2);
  }
  ASSERT_EQ(::write(temp->get(), "unpublished\n", 12), 12);
  file.publish(written.size());
  file.complete();
  reader.join();
  ASSERT_EQ(lines.size(), 2000u);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), "line 1999");
}

TEST(GrowingFile, AbandoningStopsAWaitingReader) {
  auto temp = platform::open_scratch_file();
  ASSERT_TRUE(temp);
  GrowingFile file(temp->get());
  ASSERT_EQ(::write(temp->get(), "first\nsec", 9), 9);
  file.publish(9);
  platform::LineReader reader(file);
  std::string line;
  ASSERT_TRUE(*reader.next(line));
  EXPECT_EQ(line, "first");
  // The rest of the line is not there yet: the reader waits until the writing is abandoned.
  std::thread abandon([&] { file.abandon(); });
  auto waited = reader.next(line);
  abandon.join();
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().message(), "the file was abandoned while being read");
}

}  // namespace
}  // namespace velkin

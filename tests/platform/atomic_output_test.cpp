#include "platform/fs/atomic_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../common/temp_dir.hpp"
#include "platform/fs/temp_file.hpp"

namespace {

namespace fs = std::filesystem;
using platform::AtomicOutput;
using test_support::names_in;
using test_support::read_file;
using test_support::TempDir;

mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(AtomicOutput, CommitReplacesTheFileWithTheWholeOutput) {
  TempDir dir;
  const std::string out = dir.write("out.txt", "old contents\n");
  auto output = AtomicOutput::create(out);
  ASSERT_TRUE(output) << output.error().message();
  ASSERT_TRUE(output->write("new "));
  ASSERT_TRUE(output->write("contents\n"));
  // Until the commit, the bytes are in a temporary file beside the output.
  EXPECT_EQ(read_file(out), "old contents\n");
  EXPECT_EQ(names_in(dir.path("")).size(), 2u);
  ASSERT_TRUE(output->commit());
  EXPECT_EQ(read_file(out), "new contents\n");
  EXPECT_EQ(names_in(dir.path("")), std::vector<std::string>{"out.txt"});
}

TEST(AtomicOutput, WithoutCommitLeavesTheFileAsItWasAndNoTemporary) {
  TempDir dir;
  const std::string kept = dir.write("kept.txt", "old contents\n");
  {
    auto output = AtomicOutput::create(kept);
    ASSERT_TRUE(output);
    ASSERT_TRUE(output->write("half a"));
  }
  EXPECT_EQ(read_file(kept), "old contents\n");
  {
    auto output = AtomicOutput::create(dir.path("new.txt"));
    ASSERT_TRUE(output);
    ASSERT_TRUE(output->write("half a"));
  }
  EXPECT_EQ(names_in(dir.path("")), std::vector<std::string>{"kept.txt"});
}

TEST(AtomicOutput, SymbolicLinksAreReplacedAtTheirTarget) {
  TempDir dir;
  fs::create_directory(dir.path("data"));
  const std::string target = dir.write("data/track.txt", "old\n");
  // A relative link in another folder leading to a link to the file.
  fs::create_symlink("data/track.txt", dir.path("first"));
  fs::create_directory(dir.path("links"));
  fs::create_symlink("../first", dir.path("links/second"));
  auto output = AtomicOutput::create(dir.path("links/second"));
  ASSERT_TRUE(output);
  ASSERT_TRUE(output->write("new\n"));
  ASSERT_TRUE(output->commit());
  EXPECT_TRUE(fs::is_symlink(dir.path("first")));
  EXPECT_TRUE(fs::is_symlink(dir.path("links/second")));
  EXPECT_EQ(read_file(target), "new\n");
  EXPECT_EQ(names_in(dir.path("data")), std::vector<std::string>{"track.txt"});
  EXPECT_EQ(names_in(dir.path("links")), std::vector<std::string>{"second"});

  // A link to a file not there yet creates the file where the link points.
  fs::create_symlink("data/fresh.txt", dir.path("dangling"));
  output = AtomicOutput::create(dir.path("dangling"));
  ASSERT_TRUE(output);
  ASSERT_TRUE(output->write("fresh\n"));
  ASSERT_TRUE(output->commit());
  EXPECT_TRUE(fs::is_symlink(dir.path("dangling")));
  EXPECT_EQ(read_file(dir.path("data/fresh.txt")), "fresh\n");
}

TEST(AtomicOutput, APipeIsWrittenDirectly) {
  TempDir dir;
  const std::string fifo = dir.path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = read_file(fifo); });
  {
    auto output = AtomicOutput::create(fifo);
    ASSERT_TRUE(output);
    ASSERT_TRUE(output->write("through the pipe\n"));
    ASSERT_TRUE(output->commit());
  }
  reader.join();
  EXPECT_EQ(received, "through the pipe\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(names_in(dir.path("")), std::vector<std::string>{"pipe"});
}

TEST(AtomicOutput, PermissionsAre0666LessTheUmaskOrThoseOfTheFileReplaced) {
  TempDir dir;
  const std::string existing = dir.write("existing.txt", "old\n");
  for (const mode_t kept : {mode_t{0600}, mode_t{0640}, mode_t{0666}}) {
    ASSERT_EQ(::chmod(existing.c_str(), kept), 0);
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}, mode_t{027}}) {
      SCOPED_TRACE(mask);
      const mode_t before = ::umask(mask);
      for (const std::string& path : {dir.path("new.txt"), existing}) {
        auto output = AtomicOutput::create(path);
        ASSERT_TRUE(output);
        ASSERT_TRUE(output->commit());
        EXPECT_EQ(mode_of(path), path == existing ? kept : 0666 & ~mask) << path;
      }
      ::umask(before);
      fs::remove(dir.path("new.txt"));
    }
  }
}

// A file in a folder that takes no new file (here an immutable one, which binds root too) is
// written in place, as it would be without a replacement; a new file there is refused.
TEST(AtomicOutput, AFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  TempDir dir;
  const std::string folder = dir.path("locked");
  fs::create_directory(folder);
  const std::string existing = folder + "/out.txt";
  ASSERT_TRUE(std::ofstream(existing) << "an earlier run\n");
  if (std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no immutable folders here";
  }
  struct Unlock {
    std::string folder;
    ~Unlock() { (void)std::system(("chattr -i '" + folder + "'").c_str()); }
  } unlock{folder};

  auto output = AtomicOutput::create(existing);
  ASSERT_TRUE(output) << output.error().report();
  ASSERT_TRUE(output->write("new\n"));
  ASSERT_TRUE(output->commit());
  EXPECT_EQ(read_file(existing), "new\n");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"out.txt"});

  auto refused = AtomicOutput::create(folder + "/new.txt");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().report(), "Error: Operation not permitted (os error 1)\n");
}

// Where the output cannot be created, the error is the one opening the output path itself gives,
// and nothing is left in any folder.
TEST(AtomicOutput, FailuresReadAsCreatingTheOutputWould) {
  TempDir dir;
  dir.write("a_file", "not a folder\n");
  fs::create_directory(dir.path("a_dir"));
  fs::create_directory(dir.path("locked"));
  const std::string read_only = dir.write("read_only.txt", "keep\n");
  ::chmod(read_only.c_str(), 0444);
  ::chmod(dir.path("locked").c_str(), 0555);
  fs::create_symlink("loop_b", dir.path("loop_a"));
  fs::create_symlink("loop_a", dir.path("loop_b"));
  struct Case {
    const char* name;
    std::string path;
    bool needs_permissions;  // root is not stopped by permissions
  };
  const Case cases[] = {
      {"missing folder", dir.path("missing/out.txt"), false},
      {"folder is a file", dir.path("a_file/out.txt"), false},
      {"output is a folder", dir.path("a_dir"), false},
      {"trailing slash", dir.path("nothing/"), false},
      {"empty path", "", false},
      {"name too long", dir.path(std::string(300, 'n')), false},
      {"links in a loop", dir.path("loop_a"), false},
      {"read-only file", read_only, true},
      {"folder without write permission", dir.path("locked/out.txt"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_permissions && ::geteuid() == 0) continue;
    auto output = AtomicOutput::create(c.path);
    ASSERT_FALSE(output);
    const platform::UniqueFd direct(
        ::open(c.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    ASSERT_FALSE(direct);
    EXPECT_EQ(output.error().message(), platform::Error::last_os().message());
  }
  ::chmod(dir.path("locked").c_str(), 0755);
  EXPECT_EQ(read_file(read_only), "keep\n");
  EXPECT_EQ(names_in(dir.path("")), (std::vector<std::string>{"a_dir", "a_file", "locked", "loop_a",
                                                              "loop_b", "read_only.txt"}));
  EXPECT_TRUE(names_in(dir.path("a_dir")).empty());
  EXPECT_TRUE(names_in(dir.path("locked")).empty());
}

TEST(TempFile, IsPrivateAndRemovedUnlessRenamed) {
  TempDir dir;
  {
    auto temp = platform::TempFile::create_in(dir.path(""), 0600);
    ASSERT_TRUE(temp);
    const std::vector<std::string> names = names_in(dir.path(""));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].substr(0, 4), ".tmp");
    EXPECT_EQ(mode_of(dir.path(names[0])), 0600u);
  }
  EXPECT_TRUE(names_in(dir.path("")).empty());
  {
    auto temp = platform::TempFile::create_in(dir.path(""), 0600);
    ASSERT_TRUE(temp);
    ASSERT_TRUE(platform::write_all(temp->fd(), "kept\n"));
    ASSERT_TRUE(temp->close());
    ASSERT_TRUE(temp->rename_to(dir.path("kept.txt")));
  }
  EXPECT_EQ(names_in(dir.path("")), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(read_file(dir.path("kept.txt")), "kept\n");
}

}  // namespace

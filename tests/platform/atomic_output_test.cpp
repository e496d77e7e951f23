#include "platform/fs/atomic_output.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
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
using test_support::ScopedTmpdir;
using test_support::TempDir;

mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// What /proc shows for an open descriptor: the file's path, with " (deleted)" for a file without
// a name.
std::string held_as(int fd) {
  std::error_code error;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

// Whether `fd` is a file without a name made in `folder` (given with a trailing '/').
bool held_without_name_in(const std::string& folder, int fd) {
  const std::string held = held_as(fd);
  return held.starts_with(folder) && held.find('/', folder.size()) == std::string::npos &&
         held.ends_with(" (deleted)");
}

TEST(AtomicOutput, CommitReplacesTheFileWithTheWholeOutput) {
  TempDir dir;
  const std::string out = dir.write("out.txt", "old contents\n");
  auto output = AtomicOutput::create(out);
  ASSERT_TRUE(output) << output.error().message();
  ASSERT_TRUE(output->write("new "));
  ASSERT_TRUE(output->write("contents\n"));
  // Until the commit, the bytes are in a file without a name in the output's folder.
  EXPECT_EQ(read_file(out), "old contents\n");
  EXPECT_EQ(names_in(dir.path("")), std::vector<std::string>{"out.txt"});
  EXPECT_TRUE(held_without_name_in(dir.path(""), output->fd()));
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
// written in place, as it would be without a replacement, but only at the commit: an output
// dropped without one leaves the old content. A new file there is refused.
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

  {
    auto dropped = AtomicOutput::create(existing);
    ASSERT_TRUE(dropped) << dropped.error().report();
    ASSERT_TRUE(dropped->write("a run that fails\n"));
  }
  EXPECT_EQ(read_file(existing), "an earlier run\n");
  auto output = AtomicOutput::create(existing);
  ASSERT_TRUE(output) << output.error().report();
  ASSERT_TRUE(output->write("new\n"));
  EXPECT_EQ(read_file(existing), "an earlier run\n");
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

// A folder on a file system without files without names (O_TMPFILE): a FUSE view (bindfs) of a
// folder of the test's. Only root mounts one, and only where bindfs is installed; path() is empty
// otherwise.
class FolderWithoutUnnamedFiles {
 public:
  explicit FolderWithoutUnnamedFiles(const TempDir& dir) {
    if (::geteuid() != 0 || std::system("command -v bindfs >/dev/null 2>&1") != 0) return;
    const std::string backing = dir.path("backing");
    const std::string mounted = dir.path("mounted");
    fs::create_directory(backing);
    fs::create_directory(mounted);
    if (std::system(("bindfs '" + backing + "' '" + mounted + "' 2>/dev/null").c_str()) != 0)
      return;
    mounted_ = mounted;
    const platform::UniqueFd unnamed(::open(mounted.c_str(), O_TMPFILE | O_WRONLY, 0600));
    unsupported_ = !unnamed && errno == EOPNOTSUPP;
  }
  ~FolderWithoutUnnamedFiles() {
    if (!mounted_.empty()) (void)std::system(("umount '" + mounted_ + "'").c_str());
  }
  FolderWithoutUnnamedFiles(const FolderWithoutUnnamedFiles&) = delete;
  FolderWithoutUnnamedFiles& operator=(const FolderWithoutUnnamedFiles&) = delete;

  // Empty unless mounted and refusing O_TMPFILE as such a file system does.
  std::string path() const { return unsupported_ ? mounted_ : std::string(); }

 private:
  std::string mounted_;
  bool unsupported_ = false;
};

struct FolderCase {
  const char* name;
  std::string folder;
  bool unnamed;  // whether the file system has files without names
};

// The folders of both kinds this machine offers: a plain one, and one on a file system without
// files without names where one can be mounted.
std::vector<FolderCase> folder_cases(const TempDir& dir, const FolderWithoutUnnamedFiles& fuse) {
  fs::create_directory(dir.path("plain"));
  std::vector<FolderCase> cases = {{"plain folder", dir.path("plain"), true}};
  if (!fuse.path().empty()) cases.push_back({"no unnamed files", fuse.path(), false});
  return cases;
}

// Where the file system has files without names, the output has none until its commit, so that
// nothing can leave it behind; elsewhere it has a temporary name from the start. Either way it is
// dropped whole without a commit and replaces the file whole with one.
TEST(AtomicOutput, UnnamedUntilCommittedWhereTheFileSystemAllows) {
  TempDir dir;
  const FolderWithoutUnnamedFiles fuse(dir);
  const auto cases = folder_cases(dir, fuse);
  if (cases.size() == 1) {
    std::cout << "no file system without unnamed files could be mounted: the named temporary "
                 "file is not tested\n";
  }
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = c.folder + "/out.txt";
    const std::vector<std::string> temporary =
        c.unnamed ? std::vector<std::string>{} : std::vector<std::string>{".tmp"};
    // The names in the folder, temporary ones shortened to ".tmp".
    const auto names = [&] {
      std::vector<std::string> found = names_in(c.folder);
      for (std::string& name : found) {
        if (name.starts_with(".tmp") && name.size() == 10) name = ".tmp";
      }
      return found;
    };
    {
      auto dropped = AtomicOutput::create(out);
      ASSERT_TRUE(dropped) << dropped.error().report();
      ASSERT_TRUE(dropped->write("half a"));
      EXPECT_EQ(names(), temporary);
      EXPECT_EQ(held_without_name_in(c.folder + "/", dropped->fd()), c.unnamed);
    }
    EXPECT_EQ(names(), std::vector<std::string>{});
    for (const std::string contents : {"a new file\n", "its replacement\n"}) {
      SCOPED_TRACE(contents);
      const bool replacing = fs::exists(out);
      auto output = AtomicOutput::create(out);
      ASSERT_TRUE(output) << output.error().report();
      ASSERT_TRUE(output->write(contents));
      std::vector<std::string> expected = temporary;
      if (replacing) expected.push_back("out.txt");
      EXPECT_EQ(names(), expected);
      ASSERT_TRUE(output->commit());
      EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
      EXPECT_EQ(read_file(out), contents);
    }
  }
}

// The user and group "nobody" stands for on this system.
struct Nobody {
  uid_t uid = 65534;
  gid_t gid = 65534;
  Nobody() {
    if (const passwd* user = ::getpwnam("nobody")) {
      uid = user->pw_uid;
      gid = user->pw_gid;
    }
  }
};

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Root replacing a user's private file gives the replacement back to that user, as emptying the
// file in place would: it stays the user's, readable by the user alone.
TEST(AtomicOutput, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives files to other users";
  TempDir dir;
  const FolderWithoutUnnamedFiles fuse(dir);
  const Nobody nobody;
  for (const FolderCase& c : folder_cases(dir, fuse)) {
    SCOPED_TRACE(c.name);
    const std::string out = c.folder + "/users.txt";
    ASSERT_TRUE(std::ofstream(out) << "the user's\n");
    ASSERT_EQ(::chown(out.c_str(), nobody.uid, nobody.gid), 0);
    ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
    auto output = AtomicOutput::create(out);
    ASSERT_TRUE(output) << output.error().report();
    ASSERT_TRUE(output->write("root's run\n"));
    ASSERT_TRUE(output->commit());
    const struct stat st = stat_of(out);
    EXPECT_EQ(st.st_uid, nobody.uid);
    EXPECT_EQ(st.st_gid, nobody.gid);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read_file(out), "root's run\n");
    // A new file is the process's own.
    const std::string fresh = c.folder + "/fresh.txt";
    output = AtomicOutput::create(fresh);
    ASSERT_TRUE(output && output->commit());
    EXPECT_EQ(stat_of(fresh).st_uid, 0u);
  }
}

// A user replacing files in folders of other users: where the sticky bit would refuse the rename
// at the end (another user's file in another user's folder), the file is written in place from
// the start; elsewhere it is replaced, keeping the group where it is one of the user's own.
TEST(AtomicOutput, AnotherUsersFileInAStickyFolderIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run a test as another user";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path("").c_str(), 0755), 0);
  const Nobody nobody;
  const gid_t own_group = nobody.gid == 100 ? 101 : 100;  // a supplementary group of the user
  struct Case {
    const char* name;
    uid_t file_uid;
    gid_t file_gid;
    uid_t folder_uid;
    mode_t folder_mode;
    bool in_place;
    uid_t kept_uid;
    gid_t kept_gid;
  };
  const Case cases[] = {
      {"another user's file in another user's sticky folder", 0, 0, 0, 01777, true, 0, 0},
      {"own file in another user's sticky folder", nobody.uid, nobody.gid, 0, 01777, false,
       nobody.uid, nobody.gid},
      {"another user's file in own sticky folder", 0, 0, nobody.uid, 01777, false, nobody.uid,
       nobody.gid},
      {"another user's file in a folder without the sticky bit", 0, 0, 0, 0777, false, nobody.uid,
       nobody.gid},
      {"own file of a group of one's own", nobody.uid, own_group, 0, 0777, false, nobody.uid,
       own_group},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.path("folder" + std::to_string(n++));
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), c.folder_uid, 0), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    const std::string out = folder + "/out.txt";
    ASSERT_TRUE(std::ofstream(out) << "an earlier run\n");
    ASSERT_EQ(::chown(out.c_str(), c.file_uid, c.file_gid), 0);
    ASSERT_EQ(::chmod(out.c_str(), 0666), 0);
    const ino_t before = stat_of(out).st_ino;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const gid_t groups[] = {own_group};
      if (::setgroups(1, groups) != 0 || ::setgid(nobody.gid) != 0 || ::setuid(nobody.uid) != 0) {
        std::_Exit(10);
      }
      auto output = AtomicOutput::create(out);
      if (!output) std::_Exit(11);
      if (!output->write("nobody's run\n")) std::_Exit(12);
      if (!output->commit()) std::_Exit(13);
      std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "10 setting the user, 11 create, 12 write, 13 commit";
    const struct stat after = stat_of(out);
    EXPECT_EQ(after.st_ino == before, c.in_place);
    EXPECT_EQ(after.st_uid, c.kept_uid);
    EXPECT_EQ(after.st_gid, c.kept_gid);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(read_file(out), "nobody's run\n");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"out.txt"});
  }
}

// A scratch file: created under a temporary name, which is gone before the caller gets it.
TEST(ScratchFile, HasNoNameAndIsPrivate) {
  ScopedTmpdir dir;
  const std::string tmp = dir.tmp();

  auto file = platform::open_scratch_file();
  ASSERT_TRUE(file) << file.error().report();
  EXPECT_TRUE(dir.tmp_names().empty());
  struct stat st;
  ASSERT_EQ(::fstat(file->get(), &st), 0);
  EXPECT_EQ(st.st_nlink, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The name it had: ".tmp" and 6 letters and digits.
  const std::string held = held_as(file->get());
  const std::string prefix = tmp + "/.tmp";
  ASSERT_TRUE(held.starts_with(prefix) && held.ends_with(" (deleted)")) << held;
  const std::string drawn = held.substr(prefix.size(), held.size() - prefix.size() - 10);
  EXPECT_EQ(drawn.size(), 6u) << held;
  EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [](char ch) { return std::isalnum(ch); }));
  ASSERT_TRUE(platform::write_all(file->get(), "scratch text\n"));
  char back[13];
  ASSERT_EQ(::pread(file->get(), back, sizeof back, 0), 13);
  EXPECT_EQ(std::string_view(back, 13), "scratch text\n");

  ::setenv("TMPDIR", dir.path("missing").c_str(), 1);
  auto missing = platform::open_scratch_file();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().report(),
            "Error: creating a scratch file in " + dir.path("missing") +
                " (from TMPDIR)\n\nCaused by:\n    No such file or directory (os error 2)\n");
}

}  // namespace

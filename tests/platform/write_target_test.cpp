/*
 * Checks platform::output_can_seek on each kind of path an output could name. Regular files, paths
 * not there yet (even under a missing folder), a folder, and the null and full devices count as
 * seekable. Named pipes, a link to one, a bound socket, a pseudo-terminal and a /proc descriptor
 * of a pipe do not. All fixtures are created up front and stay open for the whole loop.
 */
#include "platform/fs/write_target.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../common/temp_dir.hpp"
#include "platform/fs/unique_fd.hpp"

namespace {

// A bigWig file is filled in out of order: a path that cannot seek must be known before any work,
// and a pipe without a reader must not be opened to find out (opening it would wait for one).
TEST(OutputCanSeek, PipesSocketsAndTerminalsCannot) {
  test_support::TempDir dir;
  const std::string file = dir.write("file", "bytes\n");
  const std::string fifo = dir.path("fifo");
  // Nothing opens this fifo for reading, so a check that opened it for writing would block here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("fifo", dir.path("link_to_fifo"));
  const std::string socket_path = dir.path("socket");
  const platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy leaves room for the terminating NUL, which the zero-initialised address supplies.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The pseudo-terminal is granted and unlocked so that the name from ptsname refers to a usable
  // terminal device.
  const platform::UniqueFd terminal(::posix_openpt(O_RDWR | O_NOCTTY));
  ASSERT_TRUE(terminal);
  ASSERT_EQ(::grantpt(terminal.get()), 0);
  ASSERT_EQ(::unlockpt(terminal.get()), 0);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // The pipe ends stay open until the test ends, so the /proc/self/fd entry of the write end still
  // names a pipe during the check.
  const platform::UniqueFd read_end(pipe_ends[0]), write_end(pipe_ends[1]);

  struct Case {
    const char* name;
    std::string path;
    bool can_seek;
  };
  const Case cases[] = {
      {"regular file", file, true},
      {"file not there yet", dir.path("new.bw"), true},
      {"missing folder", dir.path("missing/new.bw"), true},
      {"folder", dir.path(""), true},
      {"/dev/null", "/dev/null", true},
      {"/dev/full", "/dev/full", true},
      {"named pipe without a reader", fifo, false},
      {"link to a named pipe", dir.path("link_to_fifo"), false},
      {"socket", socket_path, false},
      {"terminal", ::ptsname(terminal.get()), false},
      {"descriptor of a pipe", "/proc/self/fd/" + std::to_string(write_end.get()), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::output_can_seek(c.path), c.can_seek);
  }
}

}  // namespace

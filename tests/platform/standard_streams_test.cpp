#include "platform/process/standard_streams.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child process: closes `closed`, opens the standard streams, and exits 0 when every one of
// them is open, the closed ones on /dev/null, and a file opened after them takes none of them.
int status_with_closed(std::initializer_list<int> closed) {
  const pid_t child = ::fork();
  if (child == 0) {
    for (const int fd : closed) ::close(fd);
    platform::open_closed_standard_streams();
    struct stat null_device {};
    if (::stat("/dev/null", &null_device) != 0) ::_exit(2);
    for (const int fd : closed) {
      struct stat opened {};
      if (::fstat(fd, &opened) != 0 || opened.st_rdev != null_device.st_rdev) ::_exit(3);
    }
    for (int fd = 0; fd <= 2; ++fd) {
      if (::fcntl(fd, F_GETFD) == -1) ::_exit(4);
    }
    const int next = ::open("/dev/null", O_RDONLY);
    ::_exit(next > 2 ? 0 : 5);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, ClosedOnesAreOpenedOnDevNull) {
  struct Row {
    const char* name;
    std::initializer_list<int> closed;
  };
  const Row rows[] = {{"none closed", {}},
                      {"standard error", {2}},
                      {"standard input and error", {0, 2}},
                      {"all three", {0, 1, 2}}};
  for (const Row& row : rows) EXPECT_EQ(status_with_closed(row.closed), 0) << row.name;
}

}  // namespace

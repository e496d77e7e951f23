#include "platform/fs/signal_cleanup.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../common/temp_dir.hpp"
#include "platform/fs/atomic_output.hpp"
#include "platform/fs/temp_file.hpp"

namespace {

using test_support::names_in;
using test_support::read_file;

// In a child process: an output (without a name until its commit) and a temporary file half
// written, then the signal.
void interrupted_run(const std::string& folder, int sig) {
  platform::install_signal_cleanup();
  auto output = platform::AtomicOutput::create(folder + "/kept.txt");
  auto temp = platform::TempFile::create_in(folder, 0600);
  if (!output || !temp || !output->write("half a") || names_in(folder).size() != 2) std::_Exit(3);
  ::raise(sig);
  std::_Exit(4);
}

// The folder a death test shares with its child. The child of a "threadsafe" death test runs
// the test again from its start in a new process: it finds the parent's folder through the
// environment instead of making its own, so that the parent's checks see what the child did, and
// a child ended by a signal leaves no folder of its own behind.
class SharedFolder {
 public:
  SharedFolder() {
    if (const char* inherited = std::getenv(kVariable)) {
      path_ = inherited;
      return;
    }
    own_.emplace();
    path_ = own_->path("");
    ::setenv(kVariable, path_.c_str(), 1);
  }
  ~SharedFolder() {
    if (own_) ::unsetenv(kVariable);
  }
  SharedFolder(const SharedFolder&) = delete;
  SharedFolder& operator=(const SharedFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  static constexpr const char* kVariable = "SIGNAL_CLEANUP_TEST_FOLDER";
  std::optional<test_support::TempDir> own_;
  std::string path_;
};

class SignalCleanup : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(SignalCleanup, RemovesTheTemporariesAndEndsByTheSignal) {
  const int sig = GetParam();
  const SharedFolder folder;
  const std::string kept = folder.path() + "/kept.txt";
  std::ofstream(kept) << "old contents\n";
  EXPECT_EXIT(interrupted_run(folder.path(), sig), ::testing::KilledBySignal(sig), "");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(read_file(kept), "old contents\n");
}

INSTANTIATE_TEST_SUITE_P(EachSignal, SignalCleanup,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(SignalCleanupIgnored, ASignalIgnoredAtStartStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [&] {
    ::signal(SIGHUP, SIG_IGN);
    platform::install_signal_cleanup();
    ::raise(SIGHUP);
    std::_Exit(0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// Threads creating and removing temporary files as fast as they can while the signal comes: the
// handler never sees a file that its table does not name, so nothing is left.
TEST(SignalCleanupRace, ThreadsCreatingTemporariesLeaveNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SharedFolder shared;
  const std::string folder = shared.path();
  const auto run = [&] {
    platform::install_signal_cleanup();
    std::atomic<long> created{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        while (true) {
          auto temp = platform::TempFile::create_in(folder, 0600);
          if (!temp) std::_Exit(3);
          auto output = platform::AtomicOutput::create(folder + "/out" + std::to_string(created++));
          if (!output || !output->write("x")) std::_Exit(3);
        }
      });
    }
    while (created.load() < 2000) std::this_thread::yield();
    ::kill(::getpid(), SIGTERM);
    for (auto& thread : threads) thread.join();
  };
  EXPECT_EXIT(run(), ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{});
}

// Threads committing outputs as fast as they can while the signal comes: an output named for its
// rename is registered for that span, so the handler leaves no temporary name behind, only
// outputs that were committed.
TEST(SignalCleanupRace, ThreadsCommittingOutputsLeaveNoTemporary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SharedFolder shared;
  const std::string folder = shared.path();
  const auto run = [&] {
    platform::install_signal_cleanup();
    std::atomic<long> committed[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        const std::string out = folder + "/out" + std::to_string(t);
        while (true) {
          auto output = platform::AtomicOutput::create(out);
          if (!output || !output->write("x") || !output->commit()) std::_Exit(3);
          ++committed[t];
        }
      });
    }
    while (std::ranges::any_of(committed, [](const auto& n) { return n.load() < 500; })) {
      std::this_thread::yield();
    }
    ::kill(::getpid(), SIGTERM);
    for (auto& thread : threads) thread.join();
  };
  EXPECT_EXIT(run(), ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"out0", "out1", "out2", "out3"}));
}

}  // namespace

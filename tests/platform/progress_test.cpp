/*
 * Checks that platform::progress writes each message to standard error whole and in call order. It
 * also checks that a write to a descriptor where every write fails returns quietly, and that later
 * messages still arrive once standard error is restored.
 */
#include "platform/process/progress.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(Progress, TheLineReachesStandardErrorWhole) {
  testing::internal::CaptureStderr();
  platform::progress("[run] 3 rows\n");
  platform::progress("[run] done\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[run] 3 rows\n[run] done\n");
}

TEST(Progress, AWriteThatFailsIsIgnored) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
  const int saved = ::dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // Standard error now refers to /dev/full, where every write fails; the duplicate kept in `saved`
  // is what restores the real stream afterwards.
  ASSERT_EQ(::dup2(full, STDERR_FILENO), STDERR_FILENO);
  ::close(full);
  platform::progress("[run] lost\n");  // returns: nothing to report, nothing thrown
  ASSERT_EQ(::dup2(saved, STDERR_FILENO), STDERR_FILENO);
  ::close(saved);
  testing::internal::CaptureStderr();
  platform::progress("[run] next\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[run] next\n");
}

}  // namespace

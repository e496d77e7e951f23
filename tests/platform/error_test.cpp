/*
 * Checks how platform::Error renders as text. report() puts the outermost message after "Error: "
 * and lists the inner messages under "Caused by:": one cause is indented by four spaces, and
 * several are numbered from 0, outermost first. It also checks errors built from errno values,
 * their debug form, and exit_status, which turns a result into a process exit code.
 */
#include "platform/error/error.hpp"
#include "platform/error/os_error_debug.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

using platform::Error;

TEST(ErrorReport, WithoutCausesIsOneLine) {
  EXPECT_EQ(Error("Bad --region: chr1:5").report(), "Error: Bad --region: chr1:5\n");
}

TEST(ErrorReport, OneCauseIsIndentedByFour) {
  // context() makes its text the top message and moves the earlier message down to become the
  // cause.
  Error e = Error("failed to fill whole buffer").context("reading BAI x.bam.bai");
  EXPECT_EQ(e.report(),
            "Error: reading BAI x.bam.bai\n\nCaused by:\n    failed to fill whole buffer\n");
}

TEST(ErrorReport, SeveralCausesAreNumbered) {
  // Each context() call adds an outer layer, so the last one called is the top line and the first
  // message is the highest numbered cause.
  Error e = Error("invalid digit found in string")
                .context("bad blacklist start")
                .context("Loading blacklist b.bed");
  EXPECT_EQ(e.report(),
            "Error: Loading blacklist b.bed\n\nCaused by:\n"
            "    0: bad blacklist start\n    1: invalid digit found in string\n");
}

TEST(ErrorReport, FurtherLinesOfACauseAreIndented) {
  Error one = Error("line one\nline two").context("top");
  EXPECT_EQ(one.report(), "Error: top\n\nCaused by:\n    line one\n    line two\n");
  // Numbered causes indent their further lines past the "1: " prefix, to seven spaces. A single
  // cause keeps four.
  Error many = Error("a\nb").context("mid").context("top");
  EXPECT_EQ(many.report(), "Error: top\n\nCaused by:\n    0: mid\n    1: a\n       b\n");
}

TEST(ErrorReport, OsErrorNamesDescriptionAndNumber) {
  // The message is the system's description followed by the raw number in "(os error N)", and
  // os_code() still gives the errno.
  EXPECT_EQ(Error::os(ENOENT).message(), "No such file or directory (os error 2)");
  EXPECT_EQ(Error::os(ENOENT).os_code(), ENOENT);
}

TEST(OsErrorDebug, NamesCodeKindAndMessage) {
  struct Row {
    int errnum;
    const char* debug;
  };
  // Several errno values share a kind: EACCES and EPERM are both PermissionDenied. EIO has no kind
  // of its own here and shows as Uncategorized.
  const Row rows[] = {
      {ENOENT, "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }"},
      {EACCES, "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }"},
      {EPERM, "Os { code: 1, kind: PermissionDenied, message: \"Operation not permitted\" }"},
      {EISDIR, "Os { code: 21, kind: IsADirectory, message: \"Is a directory\" }"},
      {ENOSPC, "Os { code: 28, kind: StorageFull, message: \"No space left on device\" }"},
      {EIO, "Os { code: 5, kind: Uncategorized, message: \"Input/output error\" }"},
  };
  for (const Row& row : rows) EXPECT_EQ(platform::os_error_debug(row.errnum), row.debug);
}

TEST(ErrorReport, ExitStatusIsOneOnFailureZeroOnSuccess) {
  // A default-constructed result, a success, gives 0.
  EXPECT_EQ(platform::exit_status({}), 0);
  // Stderr is captured because exit_status prints the failure's report there, in the one-line
  // form, before returning 1.
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::exit_status(platform::fail("boom")), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: boom\n");
}

}  // namespace

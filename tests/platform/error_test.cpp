#include "platform/error/error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

using platform::Error;

TEST(ErrorReport, WithoutCausesIsOneLine) {
  EXPECT_EQ(Error("Bad --region: chr1:5").report(), "Error: Bad --region: chr1:5\n");
}

TEST(ErrorReport, OneCauseIsIndentedByFour) {
  Error e = Error("failed to fill whole buffer").context("reading BAI x.bam.bai");
  EXPECT_EQ(e.report(),
            "Error: reading BAI x.bam.bai\n\nCaused by:\n    failed to fill whole buffer\n");
}

TEST(ErrorReport, SeveralCausesAreNumbered) {
  Error e = Error("invalid digit found in string").context("bad blacklist start").context(
      "Loading blacklist b.bed");
  EXPECT_EQ(e.report(),
            "Error: Loading blacklist b.bed\n\nCaused by:\n"
            "    0: bad blacklist start\n    1: invalid digit found in string\n");
}

TEST(ErrorReport, FurtherLinesOfACauseAreIndented) {
  Error one = Error("line one\nline two").context("top");
  EXPECT_EQ(one.report(), "Error: top\n\nCaused by:\n    line one\n    line two\n");
  Error many = Error("a\nb").context("mid").context("top");
  EXPECT_EQ(many.report(), "Error: top\n\nCaused by:\n    0: mid\n    1: a\n       b\n");
}

TEST(ErrorReport, OsErrorNamesDescriptionAndNumber) {
  EXPECT_EQ(Error::os(ENOENT).message(), "No such file or directory (os error 2)");
  EXPECT_EQ(Error::os(ENOENT).os_code(), ENOENT);
}

TEST(ErrorReport, ExitStatusIsOneOnFailureZeroOnSuccess) {
  EXPECT_EQ(platform::exit_status({}), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::exit_status(platform::fail("boom")), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: boom\n");
}

}  // namespace

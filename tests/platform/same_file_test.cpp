/*
 * Table-driven checks of platform::check_outputs_apart, which takes the input and output path
 * lists and fails when an output names the same file as an input or as another output. The
 * temporary folder gets a hard link, a symbolic link, a linked folder and a dangling link, so
 * paths that differ as text but reach one file are covered. Missing inputs, repeated inputs and
 * device files are expected to pass. A second test shows that a name that is not UTF-8 is shown in
 * the message with the replacement character.
 */
#include "platform/fs/same_file.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::string error;  // empty: the run may go on
};

TEST(CheckOutputsApart, RefusesAnOutputThatIsAnInputOrAnotherOutput) {
  test_support::TempDir dir;
  // Every path is absolute inside the temporary folder, so the expected messages can be built from
  // the same helper.
  const auto p = [&](const char* name) { return dir.path(name); };
  dir.write("in.bw", "input\n");
  dir.write("other.bw", "another input\n");
  // hard.bw and in.bw reach one file although neither name is a link, so their texts alone never
  // match.
  fs::create_hard_link(p("in.bw"), p("hard.bw"));
  fs::create_symlink("in.bw", p("soft.bw"));
  fs::create_directory(p("sub"));
  fs::create_directory_symlink("sub", p("sub_link"));
  // The link points at a file that does not exist yet; the last colliding case expects it to clash
  // with an output written at its target.
  fs::create_symlink("sub/later.gz", p("dangling"));
  // Each row holds inputs, outputs and the exact message expected. Where one output collides, the
  // message names that output and then its match, e.g. in "later output" the second and third
  // outputs are reported and new.gz is not.
  const Case cases[] = {
      {"same path",
       {p("in.bw")},
       {p("in.bw")},
       "output file " + p("in.bw") + " is the same file as input file " + p("in.bw")},
      {"hard link to an input",
       {p("other.bw"), p("in.bw")},
       {p("hard.bw")},
       "output file " + p("hard.bw") + " is the same file as input file " + p("in.bw")},
      {"symbolic link to an input",
       {p("in.bw")},
       {p("soft.bw")},
       "output file " + p("soft.bw") + " is the same file as input file " + p("in.bw")},
      {"input given as a link",
       {p("soft.bw")},
       {p("in.bw")},
       "output file " + p("in.bw") + " is the same file as input file " + p("soft.bw")},
      {"dot in the path",
       {p("./in.bw")},
       {p("in.bw")},
       "output file " + p("in.bw") + " is the same file as input file " + p("./in.bw")},
      {"later output",
       {p("other.bw")},
       {p("new.gz"), p("sub/../in.bw"), p("in.bw")},
       "output files " + p("sub/../in.bw") + " and " + p("in.bw") + " are the same file"},
      {"two new outputs",
       {},
       {p("new.gz"), p("./new.gz")},
       "output files " + p("new.gz") + " and " + p("./new.gz") + " are the same file"},
      {"new output through a linked folder",
       {},
       {p("sub/m.tab"), p("sub_link/m.tab")},
       "output files " + p("sub/m.tab") + " and " + p("sub_link/m.tab") + " are the same file"},
      {"new output through a dangling link",
       {},
       {p("dangling"), p("sub/later.gz")},
       "output files " + p("dangling") + " and " + p("sub/later.gz") + " are the same file"},
      {"different files", {p("in.bw"), p("other.bw")}, {p("new.gz"), p("sub/new.gz")}, ""},
      {"inputs repeated", {p("in.bw"), p("hard.bw")}, {p("new.gz")}, ""},
      {"missing input", {p("missing.bw")}, {p("missing.bw")}, ""},
      {"devices", {"/dev/null"}, {"/dev/null", "/dev/null"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = platform::check_outputs_apart(c.inputs, c.outputs);
    // A success maps to the empty string, so a row with an empty error passes only when the check
    // succeeds, and a failing row must match its message exactly.
    EXPECT_EQ(checked ? std::string() : checked.error().message(), c.error);
  }
}

TEST(CheckOutputsApart, ShowsPathsThatAreNotUtf8AsText) {
  test_support::TempDir dir;
  // The file really exists under a name holding the raw 0xFF byte.
  const std::string path = dir.write("bad\xff.bw", "input\n");
  // The name expected in the message: the same path with the 0xFF byte shown as U+FFFD, encoded EF
  // BF BD in UTF-8.
  const std::string shown = dir.path("bad\xef\xbf\xbd.bw");
  const std::vector<std::string> files = {path};
  const auto checked = platform::check_outputs_apart(files, files);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message(),
            "output file " + shown + " is the same file as input file " + shown);
}

}  // namespace

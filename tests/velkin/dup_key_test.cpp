#include <gtest/gtest.h>

#include "velkin/src/count/dup_key.hpp"

namespace velkin {
namespace {

bam1_core_t core_of(std::uint16_t flag, std::int32_t tlen, std::int32_t mtid, std::int32_t mpos) {
  bam1_core_t core{};
  core.flag = flag;
  core.isize = tlen;
  core.mtid = mtid;
  core.mpos = mpos;
  return core;
}

TEST(DupKey, FarEndFromTheMateStartOnlyForNegativeTemplates) {
  EXPECT_EQ(make_dup_key(core_of(0, 0, -1, -1), 100).value(), (DupKey{100, 100, -1, 0}));
  EXPECT_EQ(make_dup_key(core_of(0x10, 300, 2, 400), 100).value(), (DupKey{100, 400, 2, 1}));
  EXPECT_EQ(make_dup_key(core_of(0x10, -300, 2, 40), 100).value(), (DupKey{100, 340, 2, 1}));
  EXPECT_EQ(make_dup_key(core_of(0, -300, 2, -1), 100).value(), (DupKey{100, 400, 2, 0}));
}

TEST(DupKey, InvalidMateFieldsFail) {
  EXPECT_EQ(make_dup_key(core_of(0, 0, -2, 0), 100).error().message(),
            "invalid mate reference sequence ID: -2");
  EXPECT_EQ(make_dup_key(core_of(0, -5, 1, -2), 100).error().message(),
            "invalid mate position: -2");
  // A positive template never looks at the mate position.
  EXPECT_TRUE(make_dup_key(core_of(0, 5, 1, -2), 100).has_value());
}

TEST(SeenAtStart, DuplicatesAreEqualKeysAtOneStart) {
  SeenAtStart seen;
  EXPECT_TRUE(seen.insert({10, 10, -1, 0}));
  EXPECT_TRUE(seen.insert({10, 10, -1, 1}));   // other strand
  EXPECT_TRUE(seen.insert({10, 50, 2, 0}));    // other key between two equal ones
  EXPECT_FALSE(seen.insert({10, 10, -1, 0}));  // seen at this start
  EXPECT_TRUE(seen.insert({11, 11, -1, 0}));   // a new start forgets the old keys
  EXPECT_TRUE(seen.insert({10, 10, -1, 0}));   // start 10 again: a new pile
  EXPECT_FALSE(seen.insert({10, 10, -1, 0}));
}

TEST(SeenAtStart, ManyKeysAtOneStartAcrossGrowth) {
  SeenAtStart seen;
  for (int round = 0; round < 3; ++round) {
    const auto start = static_cast<std::uint32_t>(1000 + round);
    for (std::int32_t i = 0; i < 5000; ++i) EXPECT_TRUE(seen.insert({start, i, 0, 0}));
    for (std::int32_t i = 0; i < 5000; ++i) EXPECT_FALSE(seen.insert({start, i, 0, 0}));
  }
}

}  // namespace
}  // namespace velkin

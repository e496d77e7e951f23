#include <gtest/gtest.h>

#include <vector>

#include "velkin/src/count/dup_key.hpp"

namespace velkin {
namespace {

// A read at 100 with these fields.
AlignedRead read_of(std::uint16_t flag, std::int32_t tlen, std::int32_t mtid, std::int32_t mpos) {
  return AlignedRead{
      .flag = flag, .pos = 100, .end = 150, .mate_tid = mtid, .mate_pos = mpos, .tlen = tlen};
}

TEST(DupKey, FarEndFromTheMateStartOnlyForNegativeTemplates) {
  EXPECT_EQ(make_dup_key(read_of(0, 0, -1, -1)).value(), (DupKey{100, 100, -1, 0}));
  EXPECT_EQ(make_dup_key(read_of(0x10, 300, 2, 400)).value(), (DupKey{100, 400, 2, 1}));
  EXPECT_EQ(make_dup_key(read_of(0x10, -300, 2, 40)).value(), (DupKey{100, 340, 2, 1}));
  EXPECT_EQ(make_dup_key(read_of(0, -300, 2, -1)).value(), (DupKey{100, 400, 2, 0}));
}

TEST(DupKey, InvalidMateFieldsFail) {
  EXPECT_EQ(make_dup_key(read_of(0, 0, -2, 0)).error().message(),
            "invalid mate reference sequence ID: -2");
  EXPECT_EQ(make_dup_key(read_of(0, -5, 1, -2)).error().message(), "invalid mate position: -2");
  // A positive template never looks at the mate position.
  EXPECT_TRUE(make_dup_key(read_of(0, 5, 1, -2)).has_value());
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

// `count` keys at `start` with far ends 0, 1, 2 and so on.
std::vector<DupKey> consecutive_keys(std::uint32_t start, std::size_t count) {
  std::vector<DupKey> keys;
  for (std::size_t i = 0; i < count; ++i)
    keys.push_back({start, static_cast<std::int32_t>(i), 0, 0});
  return keys;
}

// `count` keys at `start` that the fixed hash of earlier builds put in one slot of a table of
// 2^13 slots, and so in one slot of every smaller table the table grows through: far ends and
// strands tried in turn, the slot computed as that hash did (mate reference 0 drops out of it).
std::vector<DupKey> fixed_hash_collisions(std::uint32_t start, std::size_t count) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  constexpr std::uint64_t mask = (1u << 13) - 1;
  std::vector<DupKey> keys;
  for (std::uint32_t far_end = 0; keys.size() < count; ++far_end) {
    for (std::uint8_t reverse = 0; reverse < 2; ++reverse) {
      const std::uint64_t h = ((std::uint64_t{start} * k ^ far_end) * k) * k ^ reverse;
      if (((h ^ (h >> 29)) & mask) == 0) {
        keys.push_back({start, static_cast<std::int32_t>(far_end), 0, reverse});
      }
    }
  }
  return keys;
}

TEST(SeenAtStart, ManyKeysAtOneStartAcrossGrowth) {
  constexpr std::uint32_t start = 1000;
  const struct {
    const char* name;
    std::vector<DupKey> keys;
  } rows[] = {
      {"consecutive far ends", consecutive_keys(start, 5000)},
      {"one slot of the fixed hash", fixed_hash_collisions(start, 4000)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SeenAtStart seen;
    for (int round = 0; round < 3; ++round) {
      for (const DupKey& key : row.keys) EXPECT_TRUE(seen.insert(key));
      for (const DupKey& key : row.keys) EXPECT_FALSE(seen.insert(key));
      EXPECT_TRUE(seen.insert({start + 1, 0, 0, 0}));  // a new start forgets them all
    }
  }
}

}  // namespace
}  // namespace velkin

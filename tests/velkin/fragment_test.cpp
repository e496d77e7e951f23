/*
 * Tests fragment_interval, which turns one aligned read's flag, position, mate fields and template
 * length into the half-open interval it covers, given an optional extension length and a centring
 * switch. Each test builds a Read with only the fields it cares about; fragment_of copies them
 * into an AlignedRead and a FragmentShape, ok expects success and returns the interval, and
 * failure returns the error text. The cases are: the bare read, strand-wise extension of single
 * reads, proper pairs spanning their template, pair reads that fall back to single extension,
 * invalid fields that fail only when needed, centring, and clamping to the signed 32-bit range.
 */
#include <gtest/gtest.h>

#include <string>

#include "velkin/src/count/fragment.hpp"

namespace velkin {
namespace {

// The alignment fields the interval depends on. The defaults describe a forward read on reference
// 0 that is not paired and has no mate reference or mate position (both -1).
struct Read {
  std::uint16_t flag = 0;
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int32_t tlen = 0;
  std::int32_t tid = 0;
  std::int32_t mtid = -1;
  std::int32_t mpos = -1;
};

// Read.start becomes the aligned read's pos and mtid and mpos become the mate fields, so test
// tables can use the shorter names.
platform::Result<Fragment> fragment_of(const Read& read, std::optional<std::uint32_t> extend,
                                       bool center = false) {
  const AlignedRead aligned{.flag = read.flag,
                            .tid = read.tid,
                            .pos = read.start,
                            .end = read.end,
                            .mate_tid = read.mtid,
                            .mate_pos = read.mpos,
                            .tlen = read.tlen};
  return fragment_interval(aligned, FragmentShape{.extend_reads = extend, .center_reads = center});
}

// On failure this records a test failure and returns {-999, -999}, which no expectation in these
// tests matches, so the caller's comparison also fails.
Fragment ok(const Read& read, std::optional<std::uint32_t> extend, bool center = false) {
  auto fragment = fragment_of(read, extend, center);
  // The ternary calls error() only when there is no value.
  EXPECT_TRUE(fragment.has_value()) << (fragment ? "" : fragment.error().message());
  return fragment.value_or(Fragment{-999, -999});
}

// Success becomes the text "no failure", so a table row can expect either outcome as a single
// string.
std::string failure(const Read& read, std::optional<std::uint32_t> extend) {
  auto fragment = fragment_of(read, extend);
  return fragment ? "no failure" : fragment.error().message();
}

// SAM flag bits: 0x1 paired and 0x2 properly paired together, 0x10 read on the reverse strand,
// 0x20 mate on the reverse strand.
constexpr std::uint16_t kPaired = 0x1 | 0x2;
constexpr std::uint16_t kReverse = 0x10;
constexpr std::uint16_t kMateReverse = 0x20;

TEST(FragmentInterval, WithoutExtensionTheReadItself) {
  // With no extension the interval is the read's own [start, end), whatever its strand or template
  // length.
  EXPECT_EQ(ok({.start = 100, .end = 150}, std::nullopt), (Fragment{100, 150}));
  EXPECT_EQ(ok({.flag = kReverse, .start = 100, .end = 150, .tlen = 300}, std::nullopt),
            (Fragment{100, 150}));
}

TEST(FragmentInterval, SingleReadsExtendAlongTheirStrand) {
  // A forward read extends from its start: [1000, 1000 + 200) = [1000, 1200). A reverse read
  // extends back from its end: [1100 - 200, 1100) = [900, 1100).
  EXPECT_EQ(ok({.start = 1000, .end = 1050}, 200), (Fragment{1000, 1200}));
  EXPECT_EQ(ok({.flag = kReverse, .start = 1050, .end = 1100}, 200), (Fragment{900, 1100}));
  // Clamped at base 0.
  EXPECT_EQ(ok({.flag = kReverse, .start = 100, .end = 150}, 200), (Fragment{0, 150}));
  // Extension 0 leaves an empty fragment.
  EXPECT_EQ(ok({.start = 1000, .end = 1050}, 0), (Fragment{1000, 1000}));
}

// Both mates of one proper pair give the same template: the forward read runs from its start 1000
// for tlen 2000 to 3000, and the reverse read runs from its mate's start 1000 to its own end 3000.
// The extension of 200 plays no part.
TEST(FragmentInterval, ProperPairsUseTheirTemplate) {
  const Read forward{.flag = kPaired | kMateReverse,
                     .start = 1000,
                     .end = 1050,
                     .tlen = 2000,
                     .tid = 3,
                     .mtid = 3,
                     .mpos = 2950};
  const Read reverse{.flag = kPaired | kReverse,
                     .start = 2950,
                     .end = 3000,
                     .tlen = -2000,
                     .tid = 3,
                     .mtid = 3,
                     .mpos = 1000};
  EXPECT_EQ(ok(forward, 200), (Fragment{1000, 3000}));
  EXPECT_EQ(ok(reverse, 200), (Fragment{1000, 3000}));
  // |tlen| 2001 is no pair read: each read is extended on its own.
  Read long_forward = forward, long_reverse = reverse;
  long_forward.tlen = 2001;
  long_reverse.tlen = -2001;
  // Extended alone, the forward read gives [1000, 1200) and the reverse read gives [3000 - 200,
  // 3000) = [2800, 3000).
  EXPECT_EQ(ok(long_forward, 200), (Fragment{1000, 1200}));
  EXPECT_EQ(ok(long_reverse, 200), (Fragment{2800, 3000}));
  // Reverse pair read with an unknown mate start starts at its own start.
  Read no_mate_pos = reverse;
  no_mate_pos.mpos = -1;
  // The reverse read is neither extended by 200 nor stretched back to a mate start; it keeps
  // exactly its own span [2950, 3000).
  EXPECT_EQ(ok(no_mate_pos, 200), (Fragment{2950, 3000}));
}

// A read of a pair with one field changed, by name.
struct Variant {
  const char* name;
  // Captureless lambdas convert to this plain function pointer. Each one edits a copy of the base
  // read.
  void (*change)(Read&);
};

// The base read is a forward proper-pair read with its mate reversed at 1450. Each variant breaks
// one condition for treating it as a pair. Every variant must give [1000, 1100), the single-read
// extension by 100 from the start.
TEST(FragmentInterval, NotPairReadsExtendOnTheirOwn) {
  const Read base{.flag = kPaired | kMateReverse,
                  .start = 1000,
                  .end = 1050,
                  .tlen = 500,
                  .tid = 3,
                  .mtid = 3,
                  .mpos = 1450};
  // "not a proper pair" keeps bit 0x1 and drops 0x2, and "mate on the same strand" drops
  // kMateReverse so both mates are forward. A reference of -1 means none, which is not an error
  // here, unlike the lower values below.
  const Variant variants[] = {
      {"not a proper pair", [](Read& r) { r.flag = 0x1 | kMateReverse; }},
      {"mate on another reference", [](Read& r) { r.mtid = 4; }},
      {"mate without a reference", [](Read& r) { r.mtid = -1; }},
      {"mate on the same strand", [](Read& r) { r.flag = kPaired; }},
      {"read without a reference", [](Read& r) { r.tid = -1; }},
  };
  for (const Variant& variant : variants) {
    Read read = base;
    variant.change(read);
    // The variant's name is streamed into the failure message so a failing row can be identified.
    EXPECT_EQ(ok(read, 100), (Fragment{1000, 1100})) << variant.name;
  }
}

// The base read is a reverse proper-pair read whose extension reads the mate's reference and
// position. Negative values below -1 are refused with their own message only when extension is on.
// Without extension the bad mate reference is never consulted, so the last row succeeds.
TEST(FragmentInterval, InvalidFieldsFailWhereTheExtensionNeedsThem) {
  const Read base{.flag = kPaired | kReverse,
                  .start = 1000,
                  .end = 1050,
                  .tlen = -500,
                  .tid = 3,
                  .mtid = 3,
                  .mpos = 550};
  struct Row {
    Variant variant;
    std::optional<std::uint32_t> extend;
    const char* failure;
  };
  const Row rows[] = {
      {{"reference", [](Read& r) { r.tid = -2; }}, 100, "invalid reference sequence ID: -2"},
      {{"mate reference", [](Read& r) { r.mtid = -3; }},
       100,
       "invalid mate reference sequence ID: -3"},
      {{"mate position", [](Read& r) { r.mpos = -7; }}, 100, "invalid mate position: -7"},
      {{"mate reference without extension", [](Read& r) { r.mtid = -3; }},
       std::nullopt,
       "no failure"},
  };
  for (const Row& row : rows) {
    Read read = base;
    row.variant.change(read);
    EXPECT_EQ(failure(read, row.extend), row.failure) << row.variant.name;
  }
}

// The expected values fit a centre at the fragment end minus half the fragment length, rounded
// down, and a window of the read's length that starts half the read length, rounded down, before
// that centre. For [0, 5): centre 5 - 2 = 3, start 3 - 2 = 1, end 1 + 5 = 6. For the reverse read
// [0, 10) extended by 100, the unclamped fragment [-90, 10) gives centre -40 and window [-45,
// -35), which clamps to [0, 0).
TEST(FragmentInterval, Centring) {
  EXPECT_EQ(ok({.start = 0, .end = 5}, std::nullopt, true), (Fragment{1, 6}));
  EXPECT_EQ(ok({.start = 0, .end = 4}, std::nullopt, true), (Fragment{0, 4}));
  // A read-length window around the middle of the extended fragment [1000, 1200).
  EXPECT_EQ(ok({.start = 1000, .end = 1050}, 200, true), (Fragment{1075, 1125}));
  // The fragment is [1000, 1201), so the centre is 1201 - 100 = 1101. The read length is 51, so
  // the window starts at 1101 - 25 = 1076 and ends at 1076 + 51 = 1127.
  EXPECT_EQ(ok({.start = 1000, .end = 1051}, 201, true), (Fragment{1076, 1127}));
  // An empty fragment (extension 0) still gets the read-length window.
  EXPECT_EQ(ok({.start = 1000, .end = 1050}, 0, true), (Fragment{975, 1025}));
  // Clamped at 0 afterwards.
  EXPECT_EQ(ok({.flag = kReverse, .start = 0, .end = 10}, 100, true), (Fragment{0, 0}));
}

// The extension 4294967295 is the largest uint32. Forward, the end would pass INT32_MAX and is
// capped there. Reverse, the start would fall below 0 and is clamped to 0.
TEST(FragmentInterval, HugeExtensionsStayWithinTheSignedRange) {
  EXPECT_EQ(ok({.start = 1000, .end = 1050}, 4'294'967'295u), (Fragment{1000, INT32_MAX}));
  EXPECT_EQ(ok({.flag = kReverse, .start = 1000, .end = 1050}, 4'294'967'295u),
            (Fragment{0, 1050}));
}

}  // namespace
}  // namespace velkin

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/text/debug_quote.hpp"
#include "platform/text/parse_number.hpp"
#include "platform/text/utf8.hpp"

namespace {

TEST(ParseNumber, IntegersFollowTheFixedRulesAndTexts) {
  struct Row {
    const char* text;
    const char* i64;  // value as text, or the failure text
    const char* u32;
  };
  const Row rows[] = {
      {"50", "50", "50"},
      {"+50", "50", "50"},
      {"-5", "-5", "invalid digit found in string"},
      {"", "cannot parse integer from empty string", "cannot parse integer from empty string"},
      {"+", "invalid digit found in string", "invalid digit found in string"},
      {" 5", "invalid digit found in string", "invalid digit found in string"},
      {"0x2", "invalid digit found in string", "invalid digit found in string"},
      {"4294967296", "4294967296", "number too large to fit in target type"},
      {"9223372036854775808", "number too large to fit in target type",
       "number too large to fit in target type"},
      {"-9223372036854775808", "-9223372036854775808", "invalid digit found in string"},
      {"-9223372036854775809", "number too small to fit in target type",
       "invalid digit found in string"},
  };
  for (const Row& row : rows) {
    auto i = platform::parse_i64(row.text);
    EXPECT_EQ(i ? std::to_string(*i) : std::string(i.error()), row.i64) << row.text;
    auto u = platform::parse_u32(row.text);
    EXPECT_EQ(u ? std::to_string(*u) : std::string(u.error()), row.u32) << row.text;
  }
  EXPECT_EQ(*platform::parse_u64("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(platform::parse_u64("18446744073709551616").error(), platform::kTooLarge);
}

TEST(ParseNumber, FloatsAcceptTheDecimalAndWordForms) {
  EXPECT_EQ(*platform::parse_f64("1e-3"), 0.001);
  EXPECT_EQ(*platform::parse_f64(".5"), 0.5);
  EXPECT_EQ(*platform::parse_f64("5."), 5.0);
  EXPECT_EQ(*platform::parse_f64("+2.5E2"), 250.0);
  EXPECT_EQ(*platform::parse_f64("-Infinity"), -HUGE_VAL);
  EXPECT_TRUE(std::isnan(*platform::parse_f64("NaN")));
  EXPECT_EQ(*platform::parse_f64("1e400"), HUGE_VAL);
  for (const char* bad : {".", "e5", "1e", "0x1p3", " 1", "1 ", "nan(1)", "inf1"}) {
    EXPECT_EQ(platform::parse_f64(bad).error(), platform::kInvalidFloat) << bad;
  }
  EXPECT_EQ(platform::parse_f64("").error(), platform::kEmptyFloat);
}

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidPart) {
  EXPECT_EQ(platform::lossy_utf8("abc"), "abc");
  EXPECT_EQ(platform::lossy_utf8("a\xFF"
                                 "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A truncated three-byte sequence is one replacement.
  EXPECT_EQ(platform::lossy_utf8("\xE2\x82"
                                 "x"),
            "\xEF\xBF\xBD"
            "x");
  EXPECT_FALSE(platform::is_valid_utf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_TRUE(platform::is_valid_utf8("\xF0\x9F\x98\x80"));
}

TEST(DebugQuote, EscapesQuotesControlsAndBadBytes) {
  EXPECT_EQ(platform::debug_quote("a\"b\\c'd"), R"("a\"b\\c'd")");
  EXPECT_EQ(platform::debug_quote(std::string("t\tr\rn\n0\0", 8)), R"("t\tr\rn\n0\0")");
  EXPECT_EQ(platform::debug_quote("\x1b"), R"("\u{1b}")");
  EXPECT_EQ(platform::debug_quote("e\xCC\x81"), R"("e\u{301}")");
  EXPECT_EQ(platform::debug_quote("\xC3\xA9"), "\"\xC3\xA9\"");
  EXPECT_EQ(platform::debug_quote_path("a\xFF"
                                       "b.bw"),
            R"("a\xFFb.bw")");
}

}  // namespace

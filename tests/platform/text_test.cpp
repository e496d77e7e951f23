/*
 * Table-driven checks of the platform text helpers. They cover integer and float parsing with
 * their exact failure texts, lossy UTF-8 decoding and validation, and debug quoting of strings and
 * paths. They also cover tab splitting, line-end stripping, and measuring and trimming Unicode
 * white space. Each expectation is a literal, so the failure texts and escapes are pinned byte for
 * byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/debug_quote.hpp"
#include "platform/text/fields.hpp"
#include "platform/text/parse_number.hpp"
#include "platform/text/utf8.hpp"

namespace {

TEST(ParseNumber, IntegersFollowTheFixedRulesAndTexts) {
  struct Row {
    const char* text;
    const char* i64;  // value as text, or the failure text
    const char* u32;
  };
  // The same text goes to both parsers. A leading '-' is refused by the unsigned parser as an
  // invalid digit, not as too small. 4294967296 (2^32) fits i64 but is one past the u32 range, and
  // -9223372036854775808 is the smallest i64 while one less reports "too small".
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
    // A success is turned back into decimal text, so one string column can hold either the value
    // or the error text.
    EXPECT_EQ(i ? std::to_string(*i) : std::string(i.error()), row.i64) << row.text;
    auto u = platform::parse_u32(row.text);
    EXPECT_EQ(u ? std::to_string(*u) : std::string(u.error()), row.u32) << row.text;
  }
  EXPECT_EQ(*platform::parse_u64("18446744073709551615"), UINT64_MAX);
  // 2^64 is one past UINT64_MAX, the first value the 64-bit parser must refuse, and it fails with
  // kTooLarge.
  EXPECT_EQ(platform::parse_u64("18446744073709551616").error(), platform::kTooLarge);
}

TEST(ParseNumber, FloatsAcceptTheDecimalAndWordForms) {
  EXPECT_EQ(*platform::parse_f64("1e-3"), 0.001);
  EXPECT_EQ(*platform::parse_f64(".5"), 0.5);
  EXPECT_EQ(*platform::parse_f64("5."), 5.0);
  EXPECT_EQ(*platform::parse_f64("+2.5E2"), 250.0);
  EXPECT_EQ(*platform::parse_f64("-Infinity"), -HUGE_VAL);
  EXPECT_TRUE(std::isnan(*platform::parse_f64("NaN")));
  // A decimal exponent beyond the double range gives infinity, not an error.
  EXPECT_EQ(*platform::parse_f64("1e400"), HUGE_VAL);
  // Each of these fails with kInvalidFloat: a lone point, a missing mantissa or exponent digits,
  // hexadecimal floats, surrounding spaces, and word forms with trailing text. Only the empty
  // string has its own kEmptyFloat.
  for (const char* bad : {".", "e5", "1e", "0x1p3", " 1", "1 ", "nan(1)", "inf1"}) {
    EXPECT_EQ(platform::parse_f64(bad).error(), platform::kInvalidFloat) << bad;
  }
  EXPECT_EQ(platform::parse_f64("").error(), platform::kEmptyFloat);
}

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidPart) {
  EXPECT_EQ(platform::lossy_utf8("abc"), "abc");
  // 0xFF can start no UTF-8 sequence, so it alone becomes U+FFFD and the 'b' after it is kept.
  EXPECT_EQ(platform::lossy_utf8("a\xFF"
                                 "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A truncated three-byte sequence is one replacement.
  EXPECT_EQ(platform::lossy_utf8("\xE2\x82"
                                 "x"),
            "\xEF\xBF\xBD"
            "x");
  // The bytes have the right lead and continuation shape, yet the code point they encode is a
  // surrogate, so validation must reject it.
  EXPECT_FALSE(platform::is_valid_utf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_TRUE(platform::is_valid_utf8("\xF0\x9F\x98\x80"));
}

TEST(DebugQuote, EscapesQuotesControlsAndBadBytes) {
  EXPECT_EQ(platform::debug_quote("a\"b\\c'd"), R"("a\"b\\c'd")");
  // The explicit length of 8 keeps the trailing NUL byte, which the string literal alone would
  // drop.
  EXPECT_EQ(platform::debug_quote(std::string("t\tr\rn\n0\0", 8)), R"("t\tr\rn\n0\0")");
  EXPECT_EQ(platform::debug_quote("\x1b"), R"("\u{1b}")");
  EXPECT_EQ(platform::debug_quote("e\xCC\x81"), R"("e\u{301}")");
  EXPECT_EQ(platform::debug_quote("\xC3\xA9"), "\"\xC3\xA9\"");
  // For paths, an invalid byte is shown as a \xFF escape instead of a replacement character, so
  // the exact name stays visible.
  EXPECT_EQ(platform::debug_quote_path("a\xFF"
                                       "b.bw"),
            R"("a\xFFb.bw")");
}

TEST(Fields, TabFieldsKeepEveryField) {
  struct Row {
    const char* what;
    std::string_view line;
    std::vector<std::string_view> fields;
  };
  const Row rows[] = {
      {"empty line", "", {""}},
      {"one field", "a", {"a"}},
      {"three fields", "chr1\t10\t20", {"chr1", "10", "20"}},
      {"tab alone", "\t", {"", ""}},
      {"empty fields count", "a\t\tb\t", {"a", "", "b", ""}},
      {"spaces do not split", " a b ", {" a b "}},
      {"line ends stay in the field", "a\tb\r\n", {"a", "b\r\n"}},
  };
  // The vector starts with a stale entry to show that split_tabs replaces the contents rather than
  // appending to them.
  std::vector<std::string_view> fields = {"left over"};
  for (const Row& row : rows) {
    platform::split_tabs(row.line, fields);
    EXPECT_EQ(fields, row.fields) << row.what;
    // The first n fields are the same ones, for every n up to the count; one more is too many.
    for (std::size_t n = 0; n <= row.fields.size(); ++n) {
      // Prefilled placeholders must all be overwritten, since first_tab_fields fills exactly as
      // many fields as the vector holds.
      std::vector<std::string_view> first(n, "left over");
      EXPECT_TRUE(platform::first_tab_fields(row.line, first)) << row.what << ", " << n;
      EXPECT_EQ(first, std::vector(row.fields.begin(), row.fields.begin() + n))
          << row.what << ", " << n;
    }
    // Asking for one field more than the line has must fail; e.g. "chr1\t10\t20" has three fields,
    // so a vector of four is refused.
    std::vector<std::string_view> too_many(row.fields.size() + 1);
    EXPECT_FALSE(platform::first_tab_fields(row.line, too_many)) << row.what;
  }
}

TEST(Fields, StripLineEndRemovesEveryTrailingCrAndLf) {
  struct Row {
    std::string_view line;
    std::string_view stripped;
  };
  // Any mix and count of CR and LF at the end is removed. A CR inside the line stays, and so do
  // spaces or tabs before the newline.
  const Row rows[] = {
      {"", ""},       {"a", "a"},     {"a\n", "a"},     {"a\r\r\n", "a"},
      {"a\n\r", "a"}, {"\r\n\n", ""}, {"a\rb", "a\rb"}, {"a \t\n", "a \t"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::strip_line_end(row.line), row.stripped) << platform::debug_quote(row.line);
  }
}

// Every character of the Unicode White_Space property, and neighbours that are not in it.
constexpr std::string_view kWhiteSpace[] = {
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};
// Neighbours of the white-space characters, and format characters such as U+200B and U+FEFF, none
// of which may be measured or trimmed as space.
constexpr std::string_view kNotWhiteSpace[] = {
    "\x08",   "\x0E",   "\x1F",   "x",      "\u0084", "\u00A1", "\u00A9",
    "\u180E", "\u200B", "\u2060", "\u2FFF", "\u3001", "\uFEFF", "\U0001F600",
};

TEST(Fields, WhiteSpaceIsTheUnicodeProperty) {
  for (std::string_view space : kWhiteSpace) {
    const std::string text = "a" + std::string(space) + "b";
    // The offset 1 points just after 'a', so a multi-byte space such as U+3000 must report its
    // full three-byte length, not 1.
    EXPECT_EQ(platform::white_space_length(text, 1), space.size()) << platform::debug_quote(space);
    EXPECT_EQ(platform::trim_white_space(space), "") << platform::debug_quote(space);
  }
  for (std::string_view other : kNotWhiteSpace) {
    const std::string text = "a" + std::string(other) + "b";
    EXPECT_EQ(platform::white_space_length(text, 1), 0u) << platform::debug_quote(other);
    EXPECT_EQ(platform::trim_white_space(other), other) << platform::debug_quote(other);
  }
  // An offset at the end of the text measures nothing and returns 0, including in empty text.
  EXPECT_EQ(platform::white_space_length("a", 1), 0u);
  EXPECT_EQ(platform::white_space_length("", 0), 0u);
}

TEST(Fields, TrimWhiteSpaceTakesOnlyTheEnds) {
  struct Row {
    std::string_view text;
    std::string_view trimmed;
  };
  // Only leading and trailing runs go, even when ASCII and Unicode spaces are mixed. Spaces inside
  // stay, and non-space characters at the ends such as U+200B or é are kept whole.
  const Row rows[] = {
      {"", ""},
      {"x", "x"},
      {"  a b  ", "a b"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\u00A0\u3000gene 1\u2028\u0085", "gene 1"},
      {"a\u00A0b", "a\u00A0b"},
      {" \u00A0 \u2009\t", ""},
      {"\u00A9", "\u00A9"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},
      {"\u3000\u00E9\u3000", "\u00E9"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::trim_white_space(row.text), row.trimmed) << platform::debug_quote(row.text);
  }
}

}  // namespace

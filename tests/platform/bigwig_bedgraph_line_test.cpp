#include <charconv>
#include <cstring>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/bigwig/bedgraph_line.hpp"

namespace {

using platform::bigwig::BedGraphLine;
using platform::bigwig::HeaderLines;
using platform::bigwig::LineKind;
using platform::bigwig::parse_bedgraph_line;

float value_of(const std::string& text) {
  BedGraphLine line;
  const std::string full = "c\t0\t1\t" + text;
  const auto kind = parse_bedgraph_line(full, line, HeaderLines::skipped);
  EXPECT_TRUE(kind && *kind == LineKind::item) << text;
  return line.value;
}

// The value is the float nearest to the decimal text, whatever path the parser takes.
TEST(BedGraphLine, ValuesAreTheNearestFloat) {
  std::mt19937 rng(9);
  for (int i = 0; i < 200'000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 12);
    std::string text = (rng() % 4 == 0) ? "-" : "";
    const int point = static_cast<int>(rng() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) text += '.';
      text += static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 8 == 0) {
      std::string digits_only;
      for (char c : text) {
        if (c >= '0' && c <= '9') digits_only += c;
      }
      text = (text[0] == '-' ? "-0.000" : "0.000") + digits_only;
    }
    std::string unsigned_text = text[0] == '-' ? text.substr(1) : text;
    float want;
    std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), want);
    if (text[0] == '-') want = -want;
    const float got = value_of(text);
    ASSERT_EQ(std::memcmp(&want, &got, 4), 0) << text;
  }
}

TEST(BedGraphLine, NumberForms) {
  EXPECT_EQ(value_of("5."), 5.0f);
  EXPECT_EQ(value_of(".5"), 0.5f);
  EXPECT_EQ(value_of("+2.25"), 2.25f);
  EXPECT_TRUE(std::signbit(value_of("-0")));
  EXPECT_EQ(value_of("1e3"), 1000.0f);
  EXPECT_EQ(value_of("1E-2"), 0.01f);
  EXPECT_EQ(value_of("0.0371"), 371.0f / 10000.0f);
  EXPECT_EQ(value_of("Infinity"), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(value_of("NaN")));
  EXPECT_EQ(value_of("1e-50"), 0.0f);
}

TEST(BedGraphLine, BadNumbers) {
  BedGraphLine line;
  for (const char* bad : {".", "-", "1.2.3", "1e", "0x10", "nan(1)", "1,5", "--1"}) {
    const auto kind =
        parse_bedgraph_line(fmt::format("c\t0\t1\t{}", bad), line, HeaderLines::skipped);
    ASSERT_FALSE(kind) << bad;
    EXPECT_EQ(kind.error(), "invalid value (invalid float literal)") << bad;
  }
}

// Lines that look like header lines are skipped only where the text may hold header lines; in a
// text without any they are the data of references named so. Empty lines are skipped in both.
TEST(BedGraphLine, HeaderLinesAreSkippedOnlyWhereTheTextMayHoldThem) {
  struct Row {
    const char* line;
    const char* chrom;  // under HeaderLines::none; nullptr: skipped there too
  };
  for (const Row& row : {Row{"track\t0\t10\t1", "track"}, Row{"browser\t5\t9\t2", "browser"},
                         Row{"#1\t0\t10\t3", "#1"}, Row{"#\t0\t10\t3", "#"}, Row{"", nullptr},
                         Row{" \t ", nullptr}}) {
    SCOPED_TRACE(row.line);
    BedGraphLine line;
    const auto header = parse_bedgraph_line(row.line, line, HeaderLines::skipped);
    ASSERT_TRUE(header);
    EXPECT_EQ(*header, LineKind::skip);
    const auto data = parse_bedgraph_line(row.line, line, HeaderLines::none);
    ASSERT_TRUE(data);
    if (row.chrom == nullptr) {
      EXPECT_EQ(*data, LineKind::skip);
      continue;
    }
    EXPECT_EQ(*data, LineKind::item);
    EXPECT_EQ(line.chrom, row.chrom);
  }
  // A word that only begins like one is data either way.
  BedGraphLine line;
  const auto tracks = parse_bedgraph_line("tracks\t0\t10\t1", line, HeaderLines::skipped);
  ASSERT_TRUE(tracks);
  EXPECT_EQ(*tracks, LineKind::item);
  EXPECT_EQ(line.chrom, "tracks");
}

}  // namespace

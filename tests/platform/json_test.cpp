/*
 * Checks the text that platform::json::to_string produces for each kind of value. Doubles get the
 * shortest digits: positional with at least one fractional digit in the middle range, and exponent
 * form outside it. Non-finite doubles become null. Strings escape only quotes, backslashes and
 * bytes below 0x20. Integers keep their full 64-bit range, and object keys come out sorted by
 * bytes, with a repeated put replacing the earlier value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/json/json.hpp"

namespace {

using platform::json::Array;
using platform::json::Object;
using platform::json::Value;

std::string text_of(const Value& value) {
  return platform::json::to_string(value);
}

TEST(JsonWriter, DoublesTakeTheShortestDigitsInPositionalOrExponentForm) {
  struct Row {
    double value;
    const char* text;
  };
  // These rows put the switch to exponent form between 1e15 and 1e16 at the top and between 1e-5
  // and 1e-6 at the bottom. Exponent form drops the ".0", writes "+" for positive exponents and
  // gives no leading zeros.
  const Row rows[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-1.0, "-1.0"},
      {1500.0, "1500.0"},
      {0.00001, "0.00001"},
      {0.0001234, "0.0001234"},
      {123.25, "123.25"},
      {0.5, "0.5"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e15, "1000000000000000.0"},
      {1.5e15, "1500000000000000.0"},
      {1e16, "1e+16"},
      {1e20, "1e+20"},
      {-1.25e20, "-1.25e+20"},
      {0.000001, "1e-6"},
      {2.5e-7, "2.5e-7"},
      {1e-300, "1e-300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
  };
  // Streaming the expected text names the failing row.
  for (const Row& row : rows) EXPECT_EQ(text_of(Value(row.value)), row.text) << row.text;
}

TEST(JsonWriter, NotFiniteDoublesHaveNoNumberForm) {
  // NaN and infinity have no number form, so both come out as null.
  EXPECT_EQ(text_of(Value(std::nan(""))), "null");
  EXPECT_EQ(text_of(Value(std::numeric_limits<double>::infinity())), "null");
}

TEST(JsonWriter, StringsEscapeQuotesBackslashesAndControlBytesOnly) {
  EXPECT_EQ(text_of(Value("a\"b\\c")), R"("a\"b\\c")");
  EXPECT_EQ(text_of(Value("\b\t\n\f\r")), R"("\b\t\n\f\r")");
  EXPECT_EQ(text_of(Value(std::string("\x00\x01\x0b\x1f", 4))), R"("\u0000\u0001\u000b\u001f")");
  // The slash, DEL and multibyte UTF-8 sequences pass through unescaped.
  EXPECT_EQ(text_of(Value("/\x7f caf\xc3\xa9 \xe2\x82\xac")), "\"/\x7f caf\xc3\xa9 \xe2\x82\xac\"");
  EXPECT_EQ(text_of(Value("")), R"("")");
}

TEST(JsonWriter, IntegersBooleansNullAndArrays) {
  EXPECT_EQ(text_of(Value(std::int64_t{-42})), "-42");
  EXPECT_EQ(text_of(Value(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  // The largest uint64_t is printed unsigned, not wrapped to a negative.
  EXPECT_EQ(text_of(Value(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
  EXPECT_EQ(text_of(Value(true)), "true");
  EXPECT_EQ(text_of(Value(false)), "false");
  EXPECT_EQ(text_of(Value(nullptr)), "null");
  EXPECT_EQ(text_of(Value(Array{})), "[]");
  EXPECT_EQ(text_of(Value(Array{Value(1), Value(nullptr), Value("x"), Value(Array{})})),
            R"([1,null,"x",[]])");
}

TEST(JsonWriter, ObjectMembersComeOutInAscendingByteOrderOfKeys) {
  Object object;
  object.put("verbose", false);
  object.put("bin size", Array{Value(10)});
  // Byte order puts "Z" before lowercase letters, "bin avg" before "bin size", and "group
  // boundaries" before "group_labels", since a space sorts below an underscore. The 0xc3 lead byte
  // sorts above all ASCII.
  object.put("\xc3\xa9", 1);  // a non-ASCII key sorts after every ASCII one
  object.put("bin avg type", "mean");
  object.put("Z", 2);
  object.put("group_labels", Array{});
  object.put("group boundaries", 3);
  EXPECT_EQ(text_of(Value(object)),
            "{\"Z\":2,\"bin avg type\":\"mean\",\"bin size\":[10],\"group boundaries\":3,"
            "\"group_labels\":[],\"verbose\":false,\"\xc3\xa9\":1}");
}

TEST(JsonWriter, PuttingAKeyAgainReplacesItsValue) {
  Object object;
  object.put("a", 1);
  // The second put replaces the value even when its type differs.
  object.put("a", "two");
  EXPECT_EQ(text_of(Value(object)), R"({"a":"two"})");
  EXPECT_EQ(text_of(Value(Object{})), "{}");
}

}  // namespace

/*
 * Tests two float-to-text formatters. The first writes the shortest digits that read back as the
 * same float, never in exponent form. The second writes exactly four decimals, rounded from the
 * exact float value with ties going to even. Each helper writes into a stack buffer of
 * kNumberTextMax chars and builds a string up to the end pointer the formatter returns. The last
 * test compares the four-decimal form with std::to_chars on the float widened to double, over
 * pseudo-random bit patterns and around exact ties.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "orsimo/src/outputs/number_text.hpp"

namespace {

std::string shortest(float value) {
  char buffer[orsimo::kNumberTextMax];
  // The formatter returns a pointer one past its last character, so the string spans from the
  // buffer start to that pointer with no terminator needed.
  return std::string(buffer, orsimo::format_float_shortest(value, buffer));
}

std::string fixed4(float value) {
  char buffer[orsimo::kNumberTextMax];
  return std::string(buffer, orsimo::format_float_fixed4(value, buffer));
}

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(NumberText, MatrixValuesAreTheShortestDigitsOfTheFloatWithoutExponent) {
  struct Row {
    float value;
    const char* text;
  };
  // The largest float prints its eight shortest digits followed by zeros instead of an exponent.
  // -0 keeps its sign, but NaN of either sign prints as plain "nan".
  const Row rows[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.0f, "1"},
      {3.0f, "3"},
      {-2.0f, "-2"},
      {0.5f, "0.5"},
      {0.1f, "0.1"},
      {1.5f, "1.5"},
      {1.0f / 3.0f, "0.33333334"},  // digits of the float, not of its 64-bit widening
      {123.25f, "123.25"},
      {1500.0f, "1500"},
      {1e-7f, "0.0000001"},
      {-2.5e-6f, "-0.0000025"},
      {1e20f, "100000000000000000000"},
      {16777216.0f, "16777216"},
      {1.2345678e9f, "1234567800"},
      {std::numeric_limits<float>::max(), "340282350000000000000000000000000000000"},
      {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001"},
      {-std::numeric_limits<float>::denorm_min(),
       "-0.000000000000000000000000000000000000000000001"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {std::nanf(""), "nan"},
      {-std::nanf(""), "nan"},
  };
  // The text itself is streamed as the failure message, so a failing row can be identified.
  for (const Row& row : rows) EXPECT_EQ(shortest(row.value), row.text) << row.text;
}

TEST(NumberText, PlainTextValuesHaveFourDecimalsOfTheExactFloatTiesToEven) {
  struct Row {
    float value;
    const char* text;
  };
  // 0.03125 lies exactly halfway between 0.0312 and 0.0313 and goes to the even 0.0312, while
  // 0.09375 goes up to 0.0938. 123456.78f is exactly 123456.78125, also a tie, giving .7812.
  // -0.00001 rounds to zero and keeps its minus sign.
  const Row rows[] = {
      {0.5f, "0.5000"},
      {2.5f, "2.5000"},
      {1.0f / 3.0f, "0.3333"},
      {1e10f, "10000000000.0000"},
      {0.03125f, "0.0312"},
      {0.09375f, "0.0938"},
      {123456.78f, "123456.7812"},
      {0.00001f, "0.0000"},
      {-0.00001f, "-0.0000"},
      {-0.0f, "-0.0000"},
      {0.0f, "0.0000"},
      {-1.5f, "-1.5000"},
      {0.00005f, "0.0000"},  // the float lies just below the tie
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440.0000"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {std::nanf(""), "nan"},
  };
  for (const Row& row : rows) EXPECT_EQ(fixed4(row.value), row.text) << row.text;
}

// The four-decimal text agrees with a correctly rounded reference over many floats: random bit
// patterns of every magnitude and values on and beside the ties of the fourth decimal.
TEST(NumberText, FourDecimalsMatchACorrectlyRoundedReference) {
  // Widening a float to double is exact, and to_chars with a precision rounds correctly. The
  // reference is therefore the exact float value rounded to four decimals.
  const auto reference = [](float value) {
    char buffer[orsimo::kNumberTextMax];
    return std::string(buffer,
                       std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                     std::chars_format::fixed, 4)
                           .ptr);
  };
  // A 32-bit linear congruential sequence seeded at 1. Its arithmetic wraps modulo 2^32, and each
  // state is reused as the bit pattern of a float, so every exponent is reached.
  std::uint32_t state = 1;
  for (int i = 0; i < 300000; ++i) {
    state = state * 1664525u + 1013904223u;
    float value;
    std::memcpy(&value, &state, sizeof value);
    // NaN is skipped because the reference may keep a NaN's sign, while the formatter always
    // writes "nan".
    if (std::isnan(value)) continue;
    ASSERT_EQ(fixed4(value), reference(value)) << value;
  }
  for (int k = -100000; k <= 100000; ++k) {
    // For |k| up to 100000 each k/32768 is exact in float. Those ending in a 5 at the fifth
    // decimal, such as 1024/32768 = 0.03125, are exact ties. The neighbours one step either side
    // test rounding just off the tie.
    const float tie = static_cast<float>(k) / 32768.0f;  // many exact ties of the fourth decimal
    for (const float value : {tie, std::nextafter(tie, -1e30f), std::nextafter(tie, 1e30f)}) {
      ASSERT_EQ(fixed4(value), reference(value)) << value;
    }
  }
  // Large magnitudes where adjacent floats are more than 1 apart, so the four decimals must come
  // out as zeros matching the reference.
  for (const float value : {99999999999999.0f, 1e14f, 1e15f, 123456789012.5f, -9.99995e9f}) {
    EXPECT_EQ(fixed4(value), reference(value)) << value;
  }
}

}  // namespace

// Number texts of the matrix outputs, formatted straight into a caller's buffer.
#pragma once

#include <cstddef>

namespace orsimo {

// Room enough for any text below (the longest is the positional form of the smallest subnormal).
inline constexpr std::size_t kNumberTextMax = 64;

// The shortest decimal digits that read back to the same 32-bit float, laid out positionally
// without exponent (1e20 -> 100000000000000000000, 1e-7 -> 0.0000001, 1.0 -> 1, -0.0 -> -0);
// "nan", "inf", "-inf". Writes at most kNumberTextMax bytes at `out`; returns the end.
char* format_float_shortest(float value, char* out);

// The exact value of the 32-bit float rounded to four decimals, ties to even, positional
// ("-0.0000" for negative zero and for negatives that round to zero); "nan", "inf", "-inf".
char* format_float_fixed4(float value, char* out);

}  // namespace orsimo

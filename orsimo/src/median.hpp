// The program's one median, of a bin's bases and of a row's values.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "orsimo/src/stable_sort.hpp"

namespace orsimo {

// The median of numbers none of which is NaN, in their own type: the middle one once sorted, or
// (a + b) * 0.5 of the two middle ones; NaN when there are none. Sorts `numbers` in place, stably,
// with `buffer` as the sort's working space.
template <class T>
T median_of(std::span<T> numbers, std::vector<T>& buffer) {
  const std::size_t n = numbers.size();
  if (n == 0) return std::numeric_limits<T>::quiet_NaN();
  stable_sort(numbers, std::less<T>(), buffer);
  if (n % 2 == 1) return numbers[n / 2];
  const T pair = numbers[n / 2 - 1] + numbers[n / 2];
  return pair * static_cast<T>(0.5);
}

}  // namespace orsimo

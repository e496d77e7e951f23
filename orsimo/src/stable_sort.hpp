// The program's one stable sort: for the median of a bin's bases and of a row's values, and for the
// order of rows by their sort key. Equal elements keep their order, so which of -0.0 and +0.0 is
// the middle value, or which of two rows with equal keys comes first, is decided by position, never
// by the algorithm. Short ranges are sorted by insertion, longer ones by merging.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace orsimo {

namespace stable_sort_detail {

// Ranges of at most this many elements are sorted by insertion.
inline constexpr std::size_t kInsertionSortMax = 20;

// An element moves only past elements it is strictly less than.
template <class T, class Less>
void insertion_sort(T* items, std::size_t n, Less& less) {
  for (std::size_t i = 1; i < n; ++i) {
    T item = std::move(items[i]);
    std::size_t j = i;
    for (; j > 0 && less(item, items[j - 1]); --j) items[j] = std::move(items[j - 1]);
    items[j] = std::move(item);
  }
}

// `buffer` holds at least n / 2 elements.
template <class T, class Less>
void merge_sort(T* items, std::size_t n, T* buffer, Less& less) {
  if (n <= kInsertionSortMax) return insertion_sort(items, n, less);
  const std::size_t half = n / 2;
  merge_sort(items, half, buffer, less);
  merge_sort(items + half, n - half, buffer, less);
  for (std::size_t i = 0; i < half; ++i) buffer[i] = std::move(items[i]);
  std::size_t left = 0, right = half, out = 0;
  while (left < half && right < n) {
    // Equal elements keep their order: the right one goes first only when strictly less.
    items[out++] =
        less(items[right], buffer[left]) ? std::move(items[right++]) : std::move(buffer[left++]);
  }
  while (left < half) items[out++] = std::move(buffer[left++]);
}

}  // namespace stable_sort_detail

// Sorts `items` by `less` (a strict weak order), stably. `buffer` is working space: grown to half
// the items when a merge needs it and kept by the caller, so repeated sorts do not allocate.
template <class T, class Less>
void stable_sort(std::span<T> items, Less less, std::vector<T>& buffer) {
  const std::size_t n = items.size();
  if (n > stable_sort_detail::kInsertionSortMax && buffer.size() < n / 2) buffer.resize(n / 2);
  stable_sort_detail::merge_sort(items.data(), n, buffer.data(), less);
}

}  // namespace orsimo

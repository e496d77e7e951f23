/*
 * Scores how alike two names are and picks the close ones as suggestions. characters decodes UTF-8
 * into code points, so a multibyte letter counts once and bad bytes still count; jaro_similarity
 * compares those sequences; similar_names scores every candidate with it and orders the ones it
 * keeps.
 */
#include "platform/cli/similar.hpp"

#include <algorithm>
#include <utility>

#include "platform/text/utf8.hpp"

namespace platform::cli {
namespace {

// The characters of `text`; each invalid byte sequence counts as one U+FFFD.
std::u32string characters(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t invalid;
    // A zero length marks an invalid sequence, and invalid then gives how many bytes to skip.
    const std::size_t n = utf8_sequence_length(text.substr(i), invalid);
    if (n == 0) {
      out.push_back(0xFFFD);
      i += invalid;
    } else {
      out.push_back(decode_utf8(text.substr(i), n));
      i += n;
    }
  }
  return out;
}

}  // namespace

double jaro_similarity(std::string_view a_text, std::string_view b_text) {
  const std::u32string a = characters(a_text);
  const std::u32string b = characters(b_text);
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  // The match window is half the longer length less one, never below zero: lengths 6 and 4 give 2,
  // so a[i] may match b[i-2] to b[i+2].
  std::size_t range = std::max(a.size(), b.size()) / 2;
  range = range > 0 ? range - 1 : 0;
  std::vector<bool> a_matched(a.size(), false);
  std::vector<bool> b_matched(b.size(), false);
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t low = i > range ? i - range : 0;
    const std::size_t high = std::min(b.size(), i + range + 1);
    for (std::size_t j = low; j < high; ++j) {
      // Each character of b is claimed at most once, by the first free match in the window.
      if (!b_matched[j] && a[i] == b[j]) {
        a_matched[i] = b_matched[j] = true;
        ++matches;
        break;
      }
    }
  }
  if (matches == 0) return 0.0;
  std::size_t transpositions = 0;
  std::size_t j = 0;
  // Pairs the matched characters of both texts in order and counts the pairs that differ, two per
  // transposition. MARTHA against MARHTA gives 6 matches and 2 differing pairs, so 1
  // transposition: (1 + 1 + 5/6) / 3 ≈ 0.944.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a_matched[i]) continue;
    while (!b_matched[j]) ++j;
    if (a[i] != b[j]) ++transpositions;
    ++j;
  }
  transpositions /= 2;
  const double m = static_cast<double>(matches);
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
          static_cast<double>(matches - transpositions) / m) /
         3.0;
}

std::vector<std::string> similar_names(std::string_view text,
                                       const std::vector<std::string>& candidates) {
  std::vector<std::pair<double, std::string>> scored;
  for (const std::string& candidate : candidates) {
    const double score = jaro_similarity(text, candidate);
    if (score > 0.7) scored.emplace_back(score, candidate);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> out;
  for (auto& entry : scored) out.push_back(std::move(entry.second));
  return out;
}

}  // namespace platform::cli

// Suggestions of similar names for a misspelt option or subcommand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::cli {

// Jaro similarity of the two texts' characters, from 0 (nothing in common) to 1 (equal).
double jaro_similarity(std::string_view a, std::string_view b);

// The candidates whose similarity to `text` exceeds 0.7, least similar first; among equally
// similar ones the earlier candidate comes first, so the best suggestion is the last.
std::vector<std::string> similar_names(std::string_view text,
                                       const std::vector<std::string>& candidates);

}  // namespace platform::cli

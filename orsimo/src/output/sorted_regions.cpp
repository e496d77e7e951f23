/*
 * Fails on every call with a fixed message; neither the path nor the matrix is used.
 */
#include "output/sorted_regions.hpp"

namespace orsimo {

platform::Result<> write_sorted_regions(const std::string&, const ScoreMatrix&) {
  return platform::fail("writing the sorted regions is not available in this build yet");
}

}  // namespace orsimo

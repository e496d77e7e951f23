/*
 * Fails on every call with a fixed message, without reading its arguments or touching any file.
 */
#include "output/matrix.hpp"

namespace orsimo {

platform::Result<> write_matrix(const std::string&, const ScoreMatrix&,
                                const std::vector<std::string>&, const Params&) {
  return platform::fail("writing the matrix file is not available in this build yet");
}

}  // namespace orsimo

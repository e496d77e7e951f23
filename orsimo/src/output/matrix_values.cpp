#include "output/matrix_values.hpp"

namespace orsimo {

platform::Result<> write_matrix_values(const std::string&, const ScoreMatrix&,
                                       const std::vector<std::string>&, const Params&) {
  return platform::fail("writing the plain-text matrix is not available in this build yet");
}

}  // namespace orsimo

#include "matrix_main.hpp"

namespace orsimo {

platform::Result<> matrix_main(int, char**) {
  return platform::fail("the matrix run is not available in this build yet");
}

}  // namespace orsimo

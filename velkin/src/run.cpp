#include "run.hpp"

namespace velkin {

platform::Result<> run_coverage(int, char**) {
  return platform::fail("coverage counting is not available in this build yet");
}

}  // namespace velkin

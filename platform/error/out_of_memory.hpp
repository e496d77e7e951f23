// Out of memory as a run error.
#pragma once

#include <new>
#include <stdexcept>

#include "platform/error/error.hpp"

namespace platform {

// Runs f() -> Result<> and gives the error "out of memory" when an allocation fails on the way:
// inputs far beyond any genome (a blacklist that never ends, lengths that ask for rows larger than
// memory) end in a report and status 1 rather than in an abort. A length_error is the same
// failure seen earlier, when a size is beyond what a container can hold at all.
template <class F>
Result<> out_of_memory_as_error(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::length_error&) {
    return fail("out of memory");
  }
}

}  // namespace platform

#include "platform/memory/malloc_arenas.hpp"

#include <malloc.h>

namespace platform {

void limit_malloc_arenas(int arenas) {
  // A refusal leaves glibc's default, which costs memory but changes no result.
  (void)mallopt(M_ARENA_MAX, arenas);
}

}  // namespace platform

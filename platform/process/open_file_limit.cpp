/*
 * Lifts the soft open-file limit to the hard one; skipped when unreadable or already equal.
 */
#include "platform/process/open_file_limit.hpp"

#include <sys/resource.h>

namespace platform {

void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace platform

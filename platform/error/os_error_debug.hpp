// The debug text of an operating-system error, for reports that name the error's kind.
#pragma once

#include <string>

namespace platform {

// The debug text of an operating-system error, naming its code, kind and message:
// Os { code: 2, kind: NotFound, message: "No such file or directory" }
std::string os_error_debug(int errnum);

}  // namespace platform

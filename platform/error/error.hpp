// Error values passed up to main: a message with a chain of causes, and the report printed on exit.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace platform {

// One failure: its own message and the causes below it, nearest first.
class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  // The operating system's failure for `errnum`: "{description} (os error {errnum})".
  static Error os(int errnum);
  // The same for the current errno.
  static Error last_os();

  // Wraps this error: `message` becomes the message and the old message the nearest cause.
  Error context(std::string message) &&;
  Error context(std::string message) const&;

  const std::string& message() const { return message_; }
  const std::vector<std::string>& causes() const { return causes_; }
  // The errno of an operating-system error, 0 for any other kind.
  int os_code() const { return os_code_; }

  // The report form: "Error: " and the message; the causes after "Caused by:"; a final line feed.
  std::string report() const;

 private:
  std::string message_;
  std::vector<std::string> causes_;
  int os_code_ = 0;
};

template <class T = void>
using Result = std::expected<T, Error>;

// The one way to return an error from a function that returns Result: a new one, or one passed
// up from a call (fail(std::move(r.error())), with .context(...) to add what was being done).
inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}
template <class... Args>
std::unexpected<Error> fail(fmt::format_string<Args...> format, Args&&... args) {
  return std::unexpected<Error>(Error(fmt::format(format, std::forward<Args>(args)...)));
}
inline std::unexpected<Error> fail(Error error) {
  return std::unexpected<Error>(std::move(error));
}

// Writes the report of `result` to standard error when it failed; returns the exit status (0 or 1).
// A failure to write the report still gives status 1.
int exit_status(const Result<>& result);

}  // namespace platform

#include "platform/error/error.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

Error Error::os(int errnum) {
  char buffer[256];
  // The GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(errnum, buffer, sizeof buffer);
  Error error(fmt::format("{} (os error {})", text, errnum));
  error.os_code_ = errnum;
  return error;
}

Error Error::last_os() { return os(errno); }

Error Error::context(std::string message) && {
  causes_.insert(causes_.begin(), std::move(message_));
  message_ = std::move(message);
  os_code_ = 0;
  return std::move(*this);
}

Error Error::context(std::string message) const& { return Error(*this).context(std::move(message)); }

namespace {

// Appends `text` with every line after the first indented by `indent` spaces.
void append_indented(std::string& out, std::string_view text, std::size_t indent) {
  std::size_t start = 0;
  while (true) {
    std::size_t newline = text.find('\n', start);
    out.append(text.substr(start, newline == std::string_view::npos ? newline : newline - start));
    if (newline == std::string_view::npos) break;
    out.push_back('\n');
    out.append(indent, ' ');
    start = newline + 1;
  }
}

}  // namespace

std::string Error::report() const {
  std::string out = "Error: ";
  out += message_;
  if (!causes_.empty()) {
    out += "\n\nCaused by:";
    if (causes_.size() == 1) {
      out += "\n    ";
      append_indented(out, causes_.front(), 4);
    } else {
      for (std::size_t i = 0; i < causes_.size(); ++i) {
        out += fmt::format("\n{:>5}: ", i);
        append_indented(out, causes_[i], 7);
      }
    }
  }
  out += '\n';
  return out;
}

int exit_status(const Result<>& result) {
  if (result) return 0;
  const std::string text = result.error().report();
  // Nothing more can be done when standard error cannot be written: the status says it all.
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
  (void)std::fflush(stderr);
  return 1;
}

}  // namespace platform

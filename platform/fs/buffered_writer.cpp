#include "platform/fs/buffered_writer.hpp"

#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform {

Result<> BufferedWriter::write(std::string_view text) {
  if (text.size() <= sizeof buffer_ - used_) {
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
    return {};
  }
  if (auto r = flush(); !r) return r;
  if (text.size() >= sizeof buffer_) return write_all(text);
  std::memcpy(buffer_, text.data(), text.size());
  used_ = text.size();
  return {};
}

Result<> BufferedWriter::flush() {
  const std::size_t used = used_;
  used_ = 0;
  return write_all(std::string_view(buffer_, used));
}

Result<> BufferedWriter::write_all(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Error::last_os());
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace platform

#include "platform/fs/buffered_writer.hpp"

#include "platform/fs/unique_fd.hpp"

#include <cstring>

namespace platform {

Result<> BufferedWriter::write(std::string_view text) {
  if (text.size() <= sizeof buffer_ - used_) {
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
    return {};
  }
  if (auto r = flush(); !r) return r;
  if (text.size() >= sizeof buffer_) return write_all(fd_, text);
  std::memcpy(buffer_, text.data(), text.size());
  used_ = text.size();
  return {};
}

Result<> BufferedWriter::flush() {
  const std::size_t used = used_;
  used_ = 0;
  return write_all(fd_, std::string_view(buffer_, used));
}

}  // namespace platform

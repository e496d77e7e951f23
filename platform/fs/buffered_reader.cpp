/*
 * Fills a fixed buffer from a descriptor or a ByteSource and hands bytes out of it. read drains
 * the buffer and refills it as needed; read_exact turns a short read into an end-of-input error.
 */
#include "platform/fs/buffered_reader.hpp"

#include <algorithm>
#include <cstring>

#include "platform/fs/file_io.hpp"

namespace platform {

Result<bool> BufferedReader::refill() {
  // Resetting first means a failed or final read leaves an empty buffer, not stale bytes.
  begin_ = 0;
  end_ = 0;
  if (ended_) return false;
  const std::span<char> room(data_.get(), kCapacity);
  auto n = source_ != nullptr ? source_->read(room) : read_some(fd_, room);
  if (!n) return fail(std::move(n.error()));
  end_ = *n;
  ended_ = *n == 0;
  return !ended_;
}

Result<std::size_t> BufferedReader::read(std::span<char> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (begin_ == end_) {
      auto filled = refill();
      if (!filled) return fail(std::move(filled.error()));
      if (!*filled) break;
    }
    const std::size_t count = std::min(out.size() - done, end_ - begin_);
    std::memcpy(out.data() + done, data_.get() + begin_, count);
    begin_ += count;
    done += count;
  }
  return done;
}

Result<> BufferedReader::read_exact(std::span<char> out) {
  auto got = read(out);
  if (!got) return fail(std::move(got.error()));
  if (*got < out.size()) return fail(unexpected_eof());
  return {};
}

}  // namespace platform

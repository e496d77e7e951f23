/*
 * Reads lines through a fixed buffer, refilled either from a file descriptor or from a ByteSource.
 * next copies bytes out of the buffer up to and including a line feed, calling fill whenever the
 * buffer runs out. Only then does it check UTF-8 and remove the line end, so a sequence split
 * across two fills is checked whole.
 */
#include "platform/text/line_reader.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/text/utf8.hpp"

namespace platform {

Result<LineReader> LineReader::open(const std::string& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return fail(Error::last_os());
  return LineReader(std::move(file));
}

LineReader::LineReader(LineReader&& other) noexcept
    : file_(std::move(other.file_)),
      source_(other.source_),
      begin_(other.begin_),
      end_(other.end_),
      eof_(other.eof_) {
  // Only the bytes before end_ are meaningful, so only those are copied.
  std::memcpy(buffer_, other.buffer_, end_);
}

LineReader& LineReader::operator=(LineReader&& other) noexcept {
  if (this != &other) {
    file_ = std::move(other.file_);
    source_ = other.source_;
    begin_ = other.begin_;
    end_ = other.end_;
    eof_ = other.eof_;
    std::memcpy(buffer_, other.buffer_, end_);
  }
  return *this;
}

Result<bool> LineReader::fill() {
  begin_ = 0;
  end_ = 0;
  if (source_ != nullptr) {
    auto n = source_->read(buffer_);
    if (!n) return fail(std::move(n.error()));
    end_ = *n;
    // A zero-byte read marks the end, so next stops asking for more.
    if (*n == 0) eof_ = true;
    return *n > 0;
  }
  while (true) {
    const ssize_t n = ::read(file_.get(), buffer_, sizeof buffer_);
    if (n < 0) {
      // A read interrupted by a signal is retried rather than failing.
      if (errno == EINTR) continue;
      return fail(Error::last_os());
    }
    end_ = static_cast<std::size_t>(n);
    if (n == 0) eof_ = true;
    return n > 0;
  }
}

Result<bool> LineReader::next(std::string& line) {
  line.clear();
  bool any = false;
  bool newline = false;
  while (!newline) {
    if (begin_ == end_) {
      if (eof_) break;
      auto filled = fill();
      if (!filled) return fail(std::move(filled.error()));
      if (!*filled) break;
    }
    const char* start = buffer_ + begin_;
    const void* found = std::memchr(start, '\n', end_ - begin_);
    const std::size_t take =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) + 1
              : end_ - begin_;
    line.append(start, take);
    begin_ += take;
    any = true;
    newline = found != nullptr;
  }
  if (!any) return false;
  if (!is_valid_utf8(line)) return fail(std::string(kInvalidUtf8));
  if (newline) {
    line.pop_back();
    // Example: "ab\r\n" becomes "ab", while "ab\r" at the end of input, with no line feed, stays
    // "ab\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return true;
}

}  // namespace platform

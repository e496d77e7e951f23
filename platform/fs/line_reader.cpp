/*
 * Opens a file for a LineReader and splits buffered input into lines. next copies from the
 * BufferedReader's buffer up to and including a line feed, refilling when the buffer runs dry.
 * Only then does it check UTF-8 and strip the line ending.
 */
#include "platform/fs/line_reader.hpp"

#include <fcntl.h>

#include <cstring>

#include "platform/text/utf8.hpp"

namespace platform {

Result<LineReader> LineReader::open(const std::string& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return fail(Error::last_os());
  return LineReader(std::move(file));
}

Result<bool> LineReader::next(std::string& line) {
  line.clear();
  bool any = false;
  bool newline = false;
  while (!newline) {
    std::string_view ahead = input_.buffered();
    if (ahead.empty()) {
      auto filled = input_.refill();
      if (!filled) return fail(std::move(filled.error()));
      // A refill that yields nothing ends the input, leaving a last line without a line feed.
      if (!*filled) break;
      ahead = input_.buffered();
    }
    const void* found = std::memchr(ahead.data(), '\n', ahead.size());
    // The count includes the line feed: "ab\ncd" takes 3 bytes.
    const std::size_t take =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - ahead.data()) + 1
              : ahead.size();
    line.append(ahead.data(), take);
    input_.take(take);
    any = true;
    newline = found != nullptr;
  }
  // A bare "\n" sets any, so an empty line is still returned as true.
  if (!any) return false;
  if (!is_valid_utf8(line)) return fail(std::string(kInvalidUtf8));
  if (newline) {
    line.pop_back();
    // "a\r\n" becomes "a"; a final "\r" with no line feed after it is kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return true;
}

}  // namespace platform

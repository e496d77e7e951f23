// Appending formatted text to a string without initialising the room reserved for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace orsimo {

// write(char* out) -> char* end writes at most `bound` bytes at `out`; they are appended.
template <class Write>
void append_bounded(std::string& text, std::size_t bound, Write&& write) {
  const std::size_t old = text.size();
  text.resize_and_overwrite(old + bound, [&](char* data, std::size_t) {
    return static_cast<std::size_t>(write(data + old) - data);
  });
}

inline char* put_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Formats 32-bit values, reusing the text of the previous value when the bits are the same:
// rows of coverage tracks hold long runs of equal values.
template <class Format>
class RepeatingFormatter {
 public:
  explicit RepeatingFormatter(Format format) : format_(format) {}

  char* operator()(float value, char* out) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (!valid_ || bits != bits_) {
      char* end = format_(value, text_);
      size_ = static_cast<std::size_t>(end - text_);
      bits_ = bits;
      valid_ = true;
    }
    std::memcpy(out, text_, size_);
    return out + size_;
  }

 private:
  Format format_;
  bool valid_ = false;
  std::uint32_t bits_ = 0;
  std::size_t size_ = 0;
  char text_[64];
};

}  // namespace orsimo

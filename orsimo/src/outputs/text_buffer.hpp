// An 8 KiB text buffer in front of a byte sink (a file or a compressor), with room to format
// numbers straight into it. The first failure of the sink is kept; later writes are dropped and
// `finish` returns it.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "orsimo/src/outputs/number_text.hpp"
#include "platform/error/error.hpp"

namespace orsimo {

// Sink: anything with `platform::Result<> write(std::string_view)`.
template <class Sink>
class TextBuffer {
 public:
  static constexpr std::size_t kSize = 8192;
  static_assert(kSize >= 2 * kNumberTextMax);

  explicit TextBuffer(Sink& sink) : sink_(sink) {}

  bool failed() const { return error_.has_value(); }

  void put(char ch) {
    if (used_ == kSize) drain();
    buffer_[used_++] = ch;
  }

  void put(std::string_view text) {
    if (text.size() > kSize - used_) {
      drain();
      // Long texts go straight through rather than in buffer-sized pieces.
      if (text.size() > kSize) return pass(text);
    }
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }

  // Calls format(char* out) -> char* end with room for `room` bytes at `out`.
  template <class Format>
  void format(std::size_t room, Format&& format) {
    if (room > kSize - used_) drain();
    char* out = buffer_.data() + used_;
    used_ += static_cast<std::size_t>(format(out) - out);
  }

  void put_i64(std::int64_t value) {
    format(24, [&](char* out) { return std::to_chars(out, out + 24, value).ptr; });
  }
  void put_u64(std::uint64_t value) {
    format(24, [&](char* out) { return std::to_chars(out, out + 24, value).ptr; });
  }

  // Writes what is buffered; returns the first failure of the sink, if any.
  platform::Result<> finish() {
    drain();
    if (error_) return std::unexpected<platform::Error>(*error_);
    return {};
  }

 private:
  void drain() {
    if (used_ > 0) pass(std::string_view(buffer_.data(), used_));
    used_ = 0;
  }

  void pass(std::string_view bytes) {
    if (error_) return;
    if (auto written = sink_.write(bytes); !written) error_ = std::move(written.error());
  }

  Sink& sink_;
  std::array<char, kSize> buffer_;
  std::size_t used_ = 0;
  std::optional<platform::Error> error_;
};

}  // namespace orsimo

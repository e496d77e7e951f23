// A file read by one thread while another still writes it: reading waits at the end of what has
// been written until more comes, the writing is complete, or it is abandoned. It lets the bigWig
// writer read the temporary bedGraph file while counting is still filling it. The reading thread
// waits on the published size itself: it is the bigWig writer's pipeline taking its input, which
// has nothing else to do until the counting pool, at its own pace, has written more.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/error/error.hpp"
#include "platform/fs/buffered_reader.hpp"

namespace velkin {

class GrowingFile final : public platform::ByteSource {
 public:
  // Reads `fd` by position, so that the writing thread keeps the descriptor's own offset.
  explicit GrowingFile(int fd) : fd_(fd) {}

  // Writing thread: the first `size` bytes of the file are written and may be read.
  void publish(std::uint64_t size);
  // Writing thread: the size last published.
  std::uint64_t published() const { return published_; }
  // Writing thread: no more bytes will come; reading ends after the last published one.
  void complete();
  // Any thread: reading fails from now on, so that a waiting reader stops at once.
  void abandon();

  // Reading thread: the next published bytes, waiting for some while none are there; 0 once the
  // writing is complete and every byte read.
  platform::Result<std::size_t> read(std::span<char> buffer) override;

 private:
  static constexpr std::uint64_t kComplete = std::uint64_t{1} << 62;
  static constexpr std::uint64_t kAbandoned = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kSizeMask = kComplete - 1;

  int fd_;
  std::uint64_t published_ = 0;          // writing thread's
  std::uint64_t offset_ = 0;             // reading thread's
  std::atomic<std::uint64_t> state_{0};  // the published size, with the two flags
};

}  // namespace velkin

// Buffered sequential writing to a file that tracks its position, and anonymous spill files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/fs/unique_fd.hpp"

namespace platform::bigwig {

class OutputStream {
 public:
  // Writes to `fd` from its current position, which counts as `position`.
  OutputStream(int fd, std::size_t buffer_size, std::uint64_t position = 0);

  Result<> write(std::span<const std::uint8_t> bytes);
  Result<> flush();
  // Appends `length` bytes of `from` starting at `offset`, without passing them through memory
  // where the kernel can copy between the files.
  Result<> copy_from(int from, std::uint64_t offset, std::uint64_t length);

  // Position of the next byte written, counting buffered bytes.
  std::uint64_t position() const { return position_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
  std::uint64_t position_;
};

// A new file without a name in the system's temporary folder (TMPDIR, else /tmp), readable and
// writable by its owner only; it disappears when closed, whatever happens to the process.
Result<UniqueFd> open_spill_file();

}  // namespace platform::bigwig

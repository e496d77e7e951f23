// Writing the chunk results as a bedGraph file.
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/text/utf8.hpp"
#include "track_output.hpp"

namespace velkin {
namespace {

// An output file written through an 8192-byte buffer; a text that does not fit in what is left
// of the buffer goes out after it, directly when it is at least as large as the buffer.
class BufferedFile {
 public:
  explicit BufferedFile(int fd) : fd_(fd) {}
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;
  ~BufferedFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  platform::Result<> write(std::string_view data) {
    if (data.size() <= sizeof buffer_ - used_) {
      std::memcpy(buffer_ + used_, data.data(), data.size());
      used_ += data.size();
      return {};
    }
    if (auto flushed = flush(); !flushed) return flushed;
    if (data.size() >= sizeof buffer_) return write_all(data);
    std::memcpy(buffer_, data.data(), data.size());
    used_ = data.size();
    return {};
  }

  platform::Result<> flush() {
    const std::size_t used = used_;
    used_ = 0;
    return write_all(std::string_view(buffer_, used));
  }

  // A failed close can be the first report of a failed write (NFS, quotas): it is not ignored.
  platform::Result<> close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return platform::fail(platform::Error::last_os());
    return {};
  }

 private:
  platform::Result<> write_all(std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return platform::fail(platform::Error::last_os());
      }
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }

  int fd_;
  std::size_t used_ = 0;
  char buffer_[8192];
};

}  // namespace

platform::Result<> write_bedgraph(const std::string& path, std::span<const ChunkResult> results) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return platform::fail(
        platform::Error::last_os().context(fmt::format("creating {}", platform::lossy_utf8(path))));
  }
  BufferedFile file(fd);
  for (const ChunkResult& result : results) {
    if (auto written = file.write(result.text); !written) return written;
  }
  if (auto flushed = file.flush(); !flushed) return flushed;
  return file.close();
}

}  // namespace velkin

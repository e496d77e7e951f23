#include "bai_stats.hpp"

#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace velkin {
namespace {

using platform::Error;
using platform::fail;
using platform::Result;

constexpr std::string_view kCutShort = "failed to fill whole buffer";
constexpr std::array<unsigned char, 4> kMagic = {'B', 'A', 'I', 1};
constexpr std::uint32_t kMetadataChunks = 2;
// Chunk counts are signed 32-bit in the format; anything beyond is a corrupt file, not a size.
constexpr std::uint32_t kMaxChunkCount = 0x7FFFFFFF;

// Sequential reads from a file descriptor through a fixed buffer; nothing is read twice.
class BufferedInput {
 public:
  explicit BufferedInput(int fd) : fd_(fd) {}

  // Copies up to `size` bytes into `out`; fewer only at the end of the file.
  Result<std::size_t> read_some(unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      if (begin_ == end_) {
        auto filled = fill();
        if (!filled) return fail(std::move(filled.error()));
        if (!*filled) break;
      }
      const std::size_t take = std::min(size - done, end_ - begin_);
      std::memcpy(out + done, buffer_.data() + begin_, take);
      begin_ += take;
      done += take;
    }
    return done;
  }

  Result<> read_exact(unsigned char* out, std::size_t size) {
    auto got = read_some(out, size);
    if (!got) return fail(std::move(got.error()));
    if (*got < size) return fail(std::string(kCutShort));
    return {};
  }

  // Passes over `size` bytes, which must all be present.
  Result<> skip(std::uint64_t size) {
    while (size > 0) {
      if (begin_ == end_) {
        auto filled = fill();
        if (!filled) return fail(std::move(filled.error()));
        if (!*filled) return fail(std::string(kCutShort));
      }
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - begin_));
      begin_ += take;
      size -= take;
    }
    return {};
  }

  Result<std::uint32_t> u32() {
    unsigned char bytes[4];
    if (auto ok = read_exact(bytes, sizeof bytes); !ok) return fail(std::move(ok.error()));
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
  }

  Result<std::uint64_t> u64() {
    unsigned char bytes[8];
    if (auto ok = read_exact(bytes, sizeof bytes); !ok) return fail(std::move(ok.error()));
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
  }

 private:
  // Refills the empty buffer; false at the end of the file.
  Result<bool> fill() {
    begin_ = 0;
    end_ = 0;
    while (true) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(Error::last_os());
      }
      end_ = static_cast<std::size_t>(n);
      return n > 0;
    }
  }

  int fd_;
  std::array<unsigned char, 8192> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Unwraps a Result<T> into `var`, or returns its error from the enclosing function.
#define BAI_TRY(var, expr)                                         \
  auto var##_result = (expr);                                      \
  if (!var##_result) return fail(std::move(var##_result.error())); \
  const auto var = *var##_result

#define BAI_CHECK(expr)                                                        \
  do {                                                                         \
    if (auto check_ = (expr); !check_) return fail(std::move(check_.error())); \
  } while (false)

Result<> read_magic(BufferedInput& in) {
  unsigned char magic[4];
  BAI_CHECK(in.read_exact(magic, sizeof magic));
  if (std::memcmp(magic, kMagic.data(), kMagic.size()) != 0) return fail("invalid BAI header");
  return {};
}

// The metadata pseudo-bin: two "chunks" holding the reference's offsets and read counts.
Result<> read_metadata(BufferedInput& in, BaiReferenceStats& stats) {
  BAI_TRY(n_chunk, in.u32());
  if (n_chunk != kMetadataChunks) {
    return fail("invalid chunk count: expected {}, got {}", kMetadataChunks, n_chunk);
  }
  BAI_CHECK(in.u64());  // first virtual offset
  BAI_CHECK(in.u64());  // last virtual offset
  BAI_TRY(mapped, in.u64());
  BAI_TRY(unmapped, in.u64());
  stats.mapped = mapped;
  stats.unmapped = unmapped;
  return {};
}

Result<> skip_chunks(BufferedInput& in) {
  BAI_TRY(n_chunk, in.u32());
  if (n_chunk > kMaxChunkCount) return fail("invalid chunk count");
  return in.skip(std::uint64_t{n_chunk} * 16);
}

// One reference: its bins (each number at most once), then its linear index. `seen` is scratch
// space reused across references.
Result<BaiReferenceStats> read_reference(BufferedInput& in,
                                         std::unordered_set<std::uint32_t>& seen) {
  BaiReferenceStats stats;
  seen.clear();
  BAI_TRY(n_bin, in.u32());
  for (std::uint32_t i = 0; i < n_bin; ++i) {
    BAI_TRY(bin, in.u32());
    bool duplicate;
    if (bin == kBaiMetadataBin) {
      BAI_CHECK(read_metadata(in, stats));
      duplicate = stats.has_metadata;
      stats.has_metadata = true;
    } else {
      BAI_CHECK(skip_chunks(in));
      duplicate = !seen.insert(bin).second;
    }
    if (duplicate) return fail("duplicate bin ID: {}", bin);
  }
  BAI_TRY(n_intv, in.u32());
  BAI_CHECK(in.skip(std::uint64_t{n_intv} * 8));
  return stats;
}

// The count of reads without coordinates may follow the references; a short tail means absent.
Result<> read_unplaced_count(BufferedInput& in) {
  unsigned char bytes[8];
  BAI_CHECK(in.read_some(bytes, sizeof bytes));
  return {};
}

}  // namespace

Result<std::vector<BaiReferenceStats>> read_bai_stats(int fd) {
  BufferedInput in(fd);
  BAI_CHECK(read_magic(in));
  BAI_TRY(n_ref, in.u32());
  // Counts come from the file: grow as references arrive instead of trusting n_ref up front.
  std::vector<BaiReferenceStats> references;
  std::unordered_set<std::uint32_t> seen;
  for (std::uint32_t i = 0; i < n_ref; ++i) {
    BAI_TRY(stats, read_reference(in, seen));
    references.push_back(stats);
  }
  BAI_CHECK(read_unplaced_count(in));
  return references;
}

#undef BAI_TRY
#undef BAI_CHECK

}  // namespace velkin

#include "velkin/src/input/bai_index.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <unordered_set>
#include <utility>

#include "platform/fs/buffered_reader.hpp"
#include "platform/fs/file_io.hpp"
#include "platform/fs/unique_fd.hpp"
#include "platform/text/utf8.hpp"

namespace velkin {
namespace {

// The bin number that BAI files reserve for a reference's metadata instead of read chunks.
constexpr std::uint32_t kBaiMetadataBin = 37450;

// Each entry of a BAI linear index covers this many bases (2^14).
constexpr int kBaiLinearShift = 14;

using platform::BufferedReader;
using platform::Error;
using platform::fail;
using platform::Result;

constexpr std::array<char, 4> kMagic = {'B', 'A', 'I', 1};
constexpr std::uint32_t kMetadataChunks = 2;
// Chunk counts are signed 32-bit in the format; anything beyond is a corrupt file, not a size.
constexpr std::uint32_t kMaxChunkCount = 0x7FFFFFFF;

// The next little-endian number of the file.
template <class T>
Result<T> little_endian(BufferedReader& in) {
  char bytes[sizeof(T)];
  const char* from = bytes;
  // Most values lie whole in the buffer: read them in place, without a copy or a refill check.
  if (const std::string_view ahead = in.buffered(); ahead.size() >= sizeof(T)) {
    from = ahead.data();
    in.take(sizeof(T));
  } else if (auto ok = in.read_exact(bytes); !ok) {
    return fail(std::move(ok.error()));
  }
  T value;
  std::memcpy(&value, from, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = std::byteswap(value);
  return value;
}

Result<std::uint32_t> u32(BufferedReader& in) {
  return little_endian<std::uint32_t>(in);
}
Result<std::uint64_t> u64(BufferedReader& in) {
  return little_endian<std::uint64_t>(in);
}

Result<> read_magic(BufferedReader& in) {
  char magic[4];
  if (auto read = in.read_exact(magic); !read) return fail(std::move(read.error()));
  if (std::memcmp(magic, kMagic.data(), kMagic.size()) != 0) return fail("invalid BAI header");
  return {};
}

// The metadata pseudo-bin: two "chunks" holding the reference's offsets and read counts.
Result<> read_metadata(BufferedReader& in, BaiReference& reference) {
  auto n_chunk = u32(in);
  if (!n_chunk) return fail(std::move(n_chunk.error()));
  if (*n_chunk != kMetadataChunks) {
    return fail("invalid chunk count: expected {}, got {}", kMetadataChunks, *n_chunk);
  }
  // The first and last virtual offsets, the mapped reads, the unmapped reads.
  std::uint64_t fields[4];
  for (std::uint64_t& field : fields) {
    auto value = u64(in);
    if (!value) return fail(std::move(value.error()));
    field = *value;
  }
  reference.mapped = fields[2];
  return {};
}

// The chunks of one read bin, widening the reference's span of chunks.
Result<> read_chunks(BufferedReader& in, BaiReference& reference) {
  auto n_chunk = u32(in);
  if (!n_chunk) return fail(std::move(n_chunk.error()));
  if (*n_chunk > kMaxChunkCount) return fail("invalid chunk count");
  for (std::uint32_t i = 0; i < *n_chunk; ++i) {
    auto begin = u64(in);
    if (!begin) return fail(std::move(begin.error()));
    auto end = u64(in);
    if (!end) return fail(std::move(end.error()));
    reference.first_offset = std::min(reference.first_offset, *begin);
    reference.last_offset = std::max(reference.last_offset, *end);
    if (*begin > *end) reference.reversed_chunk = true;
  }
  return {};
}

// One reference: its bins (each number at most once), then its linear index, appended to
// `linear`. `seen` is scratch space reused across references.
Result<BaiReference> read_reference(BufferedReader& in, std::unordered_set<std::uint32_t>& seen,
                                    std::vector<std::uint64_t>& linear) {
  BaiReference reference;
  seen.clear();
  auto n_bin = u32(in);
  if (!n_bin) return fail(std::move(n_bin.error()));
  for (std::uint32_t i = 0; i < *n_bin; ++i) {
    auto bin = u32(in);
    if (!bin) return fail(std::move(bin.error()));
    const bool metadata = *bin == kBaiMetadataBin;
    auto read = metadata ? read_metadata(in, reference) : read_chunks(in, reference);
    if (!read) return fail(std::move(read.error()));
    const bool duplicate =
        metadata ? std::exchange(reference.has_metadata, true) : !seen.insert(*bin).second;
    if (duplicate) return fail("duplicate bin ID: {}", *bin);
  }
  auto n_intv = u32(in);
  if (!n_intv) return fail(std::move(n_intv.error()));
  reference.linear_begin = linear.size();
  // Entries arrive one by one: a count that the file does not back fails when the file runs out,
  // before memory grows beyond the file's own size.
  for (std::uint32_t i = 0; i < *n_intv; ++i) {
    auto offset = u64(in);
    if (!offset) return fail(std::move(offset.error()));
    linear.push_back(*offset);
  }
  reference.linear_count = *n_intv;
  return reference;
}

// The count of reads without coordinates may follow the references; a short tail means absent.
Result<> read_unplaced_count(BufferedReader& in) {
  char bytes[8];
  if (auto read = in.read(bytes); !read) return fail(std::move(read.error()));
  return {};
}

}  // namespace

std::optional<BaiScan> BaiIndex::scan(std::size_t tid, std::int64_t begin) const {
  if (tid >= references.size()) return std::nullopt;
  const BaiReference& reference = references[tid];
  if (!reference.lists_records()) return std::nullopt;
  BaiScan scan{.from = reference.first_offset, .to = reference.last_offset};
  if (reference.linear_count > 0) {
    // Past the last entry no record reaches the window; the last entry's records are then the
    // nearest ones, and the scan passes over them.
    const auto window =
        static_cast<std::uint64_t>(std::max<std::int64_t>(begin, 0)) >> kBaiLinearShift;
    const std::size_t entry =
        static_cast<std::size_t>(std::min<std::uint64_t>(window, reference.linear_count - 1));
    scan.from = std::max(scan.from, linear[reference.linear_begin + entry]);
  }
  return scan;
}

namespace {

// Whether virtual offset `offset` lies past the end of a file of `file_size` bytes. The end of
// the file itself is the offset after a last record that fills its block, in a file without the
// end-of-file block.
bool past_end(std::uint64_t offset, std::uint64_t file_size) {
  const std::uint64_t block = offset >> 16;
  return block > file_size || (block == file_size && (offset & 0xFFFF) != 0);
}

// The fault of one reference's linear index, or none. Writers differ in what they put in the
// windows that no record reaches (0, the previous entry or the next one) but every entry that is
// not 0 is where a record of the reference starts, at or after the entries before it.
IndexFault linear_fault(const BaiReference& reference, std::span<const std::uint64_t> entries) {
  std::uint64_t previous = 0;
  for (const std::uint64_t entry : entries) {
    if (entry == 0) continue;
    if (entry >= reference.last_offset) return IndexFault::linear_past_chunks;
    if (entry < previous) return IndexFault::linear_out_of_order;
    previous = entry;
  }
  return IndexFault::none;
}

}  // namespace

IndexFaultAt find_index_fault(const BaiIndex& index, std::uint64_t file_size) {
  // The first reference of each kind; the kinds are ranked by how much they explain.
  std::optional<std::size_t> first[5];
  for (std::size_t tid = 0; tid < index.references.size(); ++tid) {
    const BaiReference& reference = index.references[tid];
    auto note = [&](IndexFault fault) {
      auto& at = first[static_cast<int>(fault)];
      if (!at) at = tid;
    };
    // A reference without chunks keeps its first offset at the largest value.
    const bool has_chunks = reference.first_offset != std::numeric_limits<std::uint64_t>::max();
    if ((has_chunks && past_end(reference.first_offset, file_size)) ||
        past_end(reference.last_offset, file_size)) {
      note(IndexFault::past_end);
    }
    if (reference.reversed_chunk) note(IndexFault::reversed_chunk);
    if (reference.lists_records()) {
      const IndexFault fault = linear_fault(
          reference,
          std::span(index.linear).subspan(reference.linear_begin, reference.linear_count));
      if (fault != IndexFault::none) note(fault);
    }
  }
  for (const IndexFault fault : {IndexFault::past_end, IndexFault::reversed_chunk,
                                 IndexFault::linear_past_chunks, IndexFault::linear_out_of_order}) {
    if (const auto tid = first[static_cast<int>(fault)]) return {fault, *tid};
  }
  return {};
}

Result<BaiIndex> read_bai(int fd) {
  BufferedReader in(fd);
  if (auto magic = read_magic(in); !magic) return fail(std::move(magic.error()));
  auto n_ref = u32(in);
  if (!n_ref) return fail(std::move(n_ref.error()));
  // Counts come from the file: room is made for no more than the file's size can hold (a reference
  // takes at least 8 bytes, a linear index entry 8), so that a count the file does not back costs
  // nothing, while a real index fills its vectors without copying them as they grow.
  BaiIndex index;
  if (const auto size = platform::file_size(fd); size && *size > 0) {
    const auto most = *size / 8;
    index.references.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*n_ref, most)));
    index.linear.reserve(static_cast<std::size_t>(most));
  }
  std::unordered_set<std::uint32_t> seen;
  for (std::uint32_t i = 0; i < *n_ref; ++i) {
    auto reference = read_reference(in, seen, index.linear);
    if (!reference) return fail(std::move(reference.error()));
    index.references.push_back(*reference);
  }
  if (auto unplaced = read_unplaced_count(in); !unplaced) return fail(std::move(unplaced.error()));
  return index;
}

Result<BaiIndex> read_bai(const std::string& bam_path) {
  const std::string shown = fmt::format("{}.bai", platform::lossy_utf8(bam_path));
  // The file is reached through the path's own bytes, so that a name that is not UTF-8 still
  // finds its index; only the message shows the text form.
  const std::string path = bam_path + ".bai";
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    return fail("BAM index not found: {}. Run `samtools index`.", shown);
  }
  const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return fail(Error::last_os());
  auto read = read_bai(file.get());
  if (!read) return fail(std::move(read.error()).context(fmt::format("reading BAI {}", shown)));
  return read;
}

}  // namespace velkin

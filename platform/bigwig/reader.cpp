/*
 * Opens a bigWig file and answers per-base value queries over one interval of a chromosome.
 * State::read checks the magic and reads the header, zoom headers and chromosome tree when the
 * file is opened. The data index is loaded by ensure_index on the first values() call, and its
 * outcome is remembered. Each query looks up the chromosome by name and asks the index for
 * candidate blocks by position key. It fetches each block through section_at, which reads it and
 * inflates it when the header gives an uncompress buffer size, and lets apply_section write the
 * values. All buffers live in State and are reused across queries.
 */
#include "platform/bigwig/reader.hpp"

#include "platform/container/text_map.hpp"

#include <fcntl.h>
#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>

#include "platform/bigwig/block_index.hpp"
#include "platform/bigwig/chrom_tree_read.hpp"
#include "platform/bigwig/deflate.hpp"
#include "platform/bigwig/format.hpp"
#include "platform/bigwig/section.hpp"
#include "platform/fs/file_io.hpp"
#include "platform/fs/unique_fd.hpp"

namespace platform::bigwig {

namespace {

constexpr std::string_view kNotABigWig = "NotABigWig";

// A zlib stream of a section can exceed the section only by its framing and stored-block
// headers; anything larger is damage and is refused before it is read.
constexpr std::uint64_t kMaxCompressedBlock = kMaxSectionBytes + 4096;

// What a query needs of a chromosome found by name: its id in the data keys and its length for the
// bounds check.
struct ChromSlot {
  std::uint32_t id = 0;
  std::uint32_t length = 0;
};

}  // namespace

struct Reader::State {
  UniqueFd fd;
  std::uint64_t file_size = 0;
  std::uint64_t index_offset = 0;
  std::uint32_t uncompress_buf_size = 0;
  std::vector<ZoomLevel> zooms;
  std::vector<ChromInfo> chroms;
  TextMap<ChromSlot> by_name;

  // The data index, read by the first query that needs it.
  enum class IndexState { unread, ready, failed } index_state = IndexState::unread;
  BlockIndex index;
  std::string index_error;

  // Buffers reused by every query; the last decoded section is kept because neighbouring
  // queries often fall into the same block.
  Decompressor decompressor;
  std::vector<std::uint8_t> raw;
  std::vector<std::uint8_t> inflated;
  bool cached = false;
  std::uint64_t cached_offset = 0;
  std::uint64_t cached_size = 0;
  // Points into raw or inflated, so it is valid only until the next read overwrites those buffers.
  std::span<const std::uint8_t> cached_section;

  static Result<std::unique_ptr<State>> read(UniqueFd fd);
  Result<> ensure_index();
  Result<std::span<const std::uint8_t>> section_at(const BlockRef& block);
};

Result<std::unique_ptr<Reader::State>> Reader::State::read(UniqueFd fd) {
  auto state = std::make_unique<State>();
  auto size = platform::file_size(fd.get());
  if (!size) return fail(std::move(size.error()));
  state->file_size = *size;
  state->fd = std::move(fd);
  const int f = state->fd.get();

  std::uint8_t header[kHeaderSize];
  // A file shorter than the header is read only as far as it goes. A short file with the wrong
  // magic is then reported as NotABigWig rather than as truncated.
  const std::size_t head = static_cast<std::size_t>(std::min<std::uint64_t>(*size, kHeaderSize));
  if (auto r = read_exact_at(f, as_writable_chars(std::span(header, head)), 0); !r)
    return fail(std::move(r.error()));
  if (head < 4 || load_u32(header) != kBigWigMagic) return fail(std::string(kNotABigWig));
  if (head < kHeaderSize) return fail(unexpected_eof());

  // Offsets follow the bigWig header: zoom count at 6, chromosome tree at 8, data index at 24,
  // uncompress buffer size at 52.
  const std::size_t zoom_count = load_u16(header + 6);
  const std::uint64_t chrom_tree_offset = load_u64(header + 8);
  state->index_offset = load_u64(header + 24);
  state->uncompress_buf_size = load_u32(header + 52);

  // Checked before allocating: a damaged count must not ask for more than the file holds.
  if ((*size - kHeaderSize) / kZoomHeaderSize < zoom_count) {
    return fail(unexpected_eof());
  }
  std::vector<std::uint8_t> zoom_bytes(zoom_count * kZoomHeaderSize);
  if (auto r = read_exact_at(f, as_writable_chars(zoom_bytes), kHeaderSize); !r)
    return fail(std::move(r.error()));
  for (std::size_t i = 0; i < zoom_count; ++i) {
    const std::uint8_t* p = zoom_bytes.data() + i * kZoomHeaderSize;
    // Each zoom header is reduction, a reserved u32 at 4 (skipped), data offset at 8 and index
    // offset at 16.
    state->zooms.push_back({load_u32(p), load_u64(p + 8), load_u64(p + 16)});
  }

  auto items = read_chrom_tree(f, state->file_size, chrom_tree_offset);
  if (!items) return fail(std::move(items.error()));
  state->chroms.reserve(items->size());
  for (ChromTreeItem& item : *items) {
    // A name repeated in the tree keeps the slot of its last item, while chroms lists every item.
    state->by_name.insert_or_assign(item.name, ChromSlot{item.id, item.length});
    state->chroms.push_back({std::move(item.name), item.length});
  }

  // Allocated even for uncompressed files. A null result is reported as ENOMEM.
  state->decompressor.reset(libdeflate_alloc_decompressor());
  if (!state->decompressor) return fail(Error::os(ENOMEM));
  return state;
}

Reader::Reader(std::unique_ptr<State> state) : state_(std::move(state)) {}
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

std::expected<Reader, OpenFailure> Reader::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(OpenFailure{Error::last_os(), false});
  auto state = State::read(UniqueFd(fd));
  // file_opened is true here, unlike the failed ::open above, so callers can tell the two cases
  // apart.
  if (!state) return std::unexpected(OpenFailure{std::move(state.error()), true});
  return Reader(std::move(*state));
}

const std::vector<ChromInfo>& Reader::chroms() const {
  return state_->chroms;
}

const std::vector<ZoomLevel>& Reader::zoom_levels() const {
  return state_->zooms;
}

Result<> Reader::State::ensure_index() {
  switch (index_state) {
    case IndexState::ready:
      return {};
    case IndexState::failed:
      // Only the message was kept, so later calls fail with the same text but without the first
      // error's causes or OS code.
      return fail(index_error);
    case IndexState::unread:
      break;
  }
  // A file without a data index holds no data.
  if (index_offset != 0) {
    auto loaded = BlockIndex::load(fd.get(), file_size, index_offset);
    if (!loaded) {
      index_state = IndexState::failed;
      index_error = loaded.error().message();
      return fail(std::move(loaded.error()));
    }
    index = std::move(*loaded);
  }
  index_state = IndexState::ready;
  return {};
}

Result<std::span<const std::uint8_t>> Reader::State::section_at(const BlockRef& block) {
  // A hit needs both offset and size to match the cached block.
  if (cached && block.offset == cached_offset && block.size == cached_size) return cached_section;
  // Cleared before reading, so a failed read or inflate cannot leave the cache describing
  // overwritten buffers.
  cached = false;
  // Written as a subtraction so that offset + size cannot overflow.
  if (block.offset > file_size || block.size > file_size - block.offset) {
    return fail("bigWig data block lies outside the file");
  }
  std::span<const std::uint8_t> section;
  if (uncompress_buf_size == 0) {
    // Bytes past the largest possible section cannot hold items.
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size, kMaxSectionBytes));
    // raw only grows, so repeated queries stop allocating once the largest block has been seen.
    if (raw.size() < n) raw.resize(n);
    if (auto r = read_exact_at(fd.get(), as_writable_chars(std::span(raw.data(), n)), block.offset);
        !r)
      return fail(std::move(r.error()));
    section = std::span(raw.data(), n);
  } else {
    if (block.size > kMaxCompressedBlock) return fail("bigWig data block is too large");
    const std::size_t n = static_cast<std::size_t>(block.size);
    if (raw.size() < n) raw.resize(n);
    if (auto r = read_exact_at(fd.get(), as_writable_chars(std::span(raw.data(), n)), block.offset);
        !r)
      return fail(std::move(r.error()));
    if (inflated.empty()) {
      // Sized once, from the header's buffer size capped at kMaxSectionBytes. A block inflating to
      // more than this fails below.
      inflated.resize(std::min<std::size_t>(uncompress_buf_size, kMaxSectionBytes));
    }
    std::size_t actual = 0;
    const libdeflate_result result = libdeflate_zlib_decompress(
        decompressor.get(), raw.data(), n, inflated.data(), inflated.size(), &actual);
    if (result != LIBDEFLATE_SUCCESS) return fail("bigWig data block does not inflate");
    section = std::span(inflated.data(), actual);
  }
  cached = true;
  cached_offset = block.offset;
  cached_size = block.size;
  cached_section = section;
  return section;
}

Result<> Reader::values(std::string_view chrom, std::uint32_t start, std::uint32_t end,
                        std::span<float> out) {
  State& s = *state_;
  // Bases no item covers keep NaN. On failure, out may be partly written.
  std::fill(out.begin(), out.end(), std::numeric_limits<float>::quiet_NaN());
  const auto found = s.by_name.find(chrom);
  if (found == s.by_name.end()) return fail("no chromosome {} in the bigWig file", chrom);
  const ChromSlot slot = found->second;
  // start >= end also rejects empty intervals, and the size check keeps out[end - start - 1] in
  // range.
  if (start >= end || end > slot.length || out.size() != end - start) {
    return fail("invalid interval {}:{}-{}", chrom, start, end);
  }
  if (auto r = s.ensure_index(); !r) return r;
  const std::uint64_t query_start = position_key(slot.id, start);
  const std::uint64_t query_end = position_key(slot.id, end);
  const auto [first, last] = s.index.candidates(query_start, query_end);
  for (std::size_t i = first; i < last; ++i) {
    const BlockRef& block = s.index.block(i);
    // candidates may include blocks ending at or before the query start. These are skipped without
    // being read.
    if (block.end_key <= query_start) continue;
    auto section = s.section_at(block);
    if (!section) return fail(std::move(section.error()));
    // A section of another chromosome in a matching block writes nothing and succeeds.
    if (auto r = apply_section(*section, slot.id, start, out); !r) return r;
  }
  return {};
}

}  // namespace platform::bigwig

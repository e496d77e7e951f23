/*
 * Walks a chromosome B+ tree depth first from the root, which sits right after the header,
 * collecting leaf items in the order they are met. One NodeSpans and one item list are shared
 * across the recursion. Each node is checked for depth, for starting after its parent, for lying
 * within the file and for not overlapping nodes read before; leaves may not add more items than
 * the header counts. read_chrom_tree checks the header, runs the walk and then requires the
 * collected count to equal the header's.
 */
#include "platform/bigwig/chrom_tree_read.hpp"

#include <cstring>

#include "platform/bigwig/format.hpp"
#include "platform/bigwig/node_spans.hpp"
#include "platform/fs/file_io.hpp"

namespace platform::bigwig {

namespace {

constexpr std::string_view kInvalidChroms = "InvalidChroms";
constexpr int kMaxDepth = 32;

class ChromTreeWalk {
 public:
  ChromTreeWalk(int fd, std::uint64_t file_size, std::uint32_t key_size, std::uint64_t item_count)
      : fd_(fd), file_size_(file_size), key_size_(key_size), item_count_(item_count) {}

  // Reads the node at `offset`, pointed to from a node whose bytes end at `parent_end`.
  Result<> node(std::uint64_t parent_end, std::uint64_t offset, int depth) {
    // The root is given its own offset as parent_end, so it passes this check; every child must
    // start at or after the end of its parent's bytes.
    if (depth > kMaxDepth || offset < parent_end) return fail(std::string(kInvalidChroms));
    std::uint8_t head[kNodeHeaderSize];
    if (auto r = read_exact_at(fd_, as_writable_chars(head), offset); !r) return r;
    const bool leaf = head[0] != 0;
    const std::uint64_t count = load_u16(head + 2);
    // An item is the key followed by 8 value bytes: id and length in a leaf, a child offset in a
    // branch. E.g. a key size of 5 gives 13-byte items.
    const std::uint64_t item_size = std::uint64_t{key_size_} + 8;
    const std::uint64_t items_at = offset + kNodeHeaderSize;
    // Checked before allocating, so that a damaged key size cannot ask for a huge buffer.
    if (items_at > file_size_ || file_size_ - items_at < count * item_size) {
      return fail(unexpected_eof());
    }
    const std::uint64_t end = items_at + count * item_size;
    if (!spans_.take(offset, end)) return fail(std::string(kInvalidChroms));
    // More items than the header announces fail in the end; stopping here keeps memory small.
    if (leaf && count > item_count_ - items_.size()) return fail(std::string(kInvalidChroms));
    std::vector<std::uint8_t> items(count * item_size);
    if (auto r = read_exact_at(fd_, as_writable_chars(items), items_at); !r) return r;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint8_t* p = items.data() + i * item_size;
      if (leaf) {
        // A key shorter than key_size is padded with zero bytes. The name ends at the first zero
        // byte, or fills the whole key when there is none.
        const void* nul = std::memchr(p, 0, key_size_);
        const std::size_t length =
            nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - p) : key_size_;
        items_.push_back({std::string(reinterpret_cast<const char*>(p), length),
                          load_u32(p + key_size_), load_u32(p + key_size_ + 4)});
      } else if (auto r = node(end, load_u64(p + key_size_), depth + 1); !r) {
        return r;
      }
    }
    return {};
  }

  std::vector<ChromTreeItem> take() { return std::move(items_); }

 private:
  int fd_;
  std::uint64_t file_size_;
  std::uint32_t key_size_;
  std::uint64_t item_count_;
  NodeSpans spans_;
  std::vector<ChromTreeItem> items_;
};

}  // namespace

Result<std::vector<ChromTreeItem>> read_chrom_tree(int fd, std::uint64_t file_size,
                                                   std::uint64_t offset) {
  std::uint8_t header[kChromTreeHeaderSize];
  if (auto r = read_exact_at(fd, as_writable_chars(header), offset); !r)
    return fail(std::move(r.error()));
  const std::uint32_t key_size = load_u32(header + 8);
  // Offset 8 holds the key size and offset 12 the value size. The value size must be 8 because the
  // walk reads items of key size plus 8.
  if (load_u32(header) != kChromTreeMagic || key_size == 0 || load_u32(header + 12) != 8) {
    return fail(std::string(kInvalidChroms));
  }
  const std::uint64_t item_count = load_u64(header + 16);
  ChromTreeWalk walk(fd, file_size, key_size, item_count);
  const std::uint64_t root = offset + kChromTreeHeaderSize;
  if (auto r = walk.node(root, root, 0); !r) return fail(std::move(r.error()));
  std::vector<ChromTreeItem> items = walk.take();
  // Fewer items than announced can only be found here, once the whole tree has been read.
  if (items.size() != item_count) return fail(std::string(kInvalidChroms));
  return items;
}

}  // namespace platform::bigwig

// Hand-assembled bigWig files for reader tests, built independently of our writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <unistd.h>

namespace bigwig_fixture {

using Bytes = std::vector<std::uint8_t>;

// Appends the n raw bytes at p. Every multi-byte writer below goes through here, so fields come
// out in host byte order, and the tests read them back with memcpy the same way.
inline void put(Bytes& b, const void* p, std::size_t n) {
  const auto* c = static_cast<const std::uint8_t*>(p);
  b.insert(b.end(), c, c + n);
}
inline void u8(Bytes& b, std::uint8_t v) {
  b.push_back(v);
}
inline void u16(Bytes& b, std::uint16_t v) {
  put(b, &v, 2);
}
inline void u32(Bytes& b, std::uint32_t v) {
  put(b, &v, 4);
}
inline void u64(Bytes& b, std::uint64_t v) {
  put(b, &v, 8);
}
inline void f32(Bytes& b, float v) {
  put(b, &v, 4);
}
// Overwrites bytes that are already there, so the caller must have grown b past at + 2 first, as
// build does by zero-filling the header before patching it.
inline void set_u16(Bytes& b, std::size_t at, std::uint16_t v) {
  std::memcpy(&b[at], &v, 2);
}
inline void set_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  std::memcpy(&b[at], &v, 4);
}
inline void set_u64(Bytes& b, std::size_t at, std::uint64_t v) {
  std::memcpy(&b[at], &v, 8);
}
// Reads back a field written by u64 or set_u64; tests use it to find the chromosome tree offset
// stored at byte 8.
inline std::uint64_t get_u64(const Bytes& b, std::size_t at) {
  std::uint64_t v;
  std::memcpy(&v, &b[at], 8);
  return v;
}

struct Chrom {
  std::string name;
  std::uint32_t length;
};

// One data section, inflated; `start`/`end` are its extent for the index.
struct Section {
  std::uint32_t chrom_id;
  std::uint32_t start;
  std::uint32_t end;
  // The 24-byte section header followed by its items, uncompressed; build compresses a copy when
  // asked.
  Bytes bytes;
};

struct BedItem {
  std::uint32_t start, end;
  float value;
};
struct VarItem {
  std::uint32_t start;
  float value;
};

// Lays out the 24-byte section header: chrom, start, end, step and span at bytes 0–19, the type at
// 20, a zero byte at 21 and the item count at 22. The type is 1 for bedgraph, 2 for variable_step
// and 3 for fixed_step, and expand in the reader test reads these offsets back.
inline Bytes section_header(std::uint32_t chrom, std::uint32_t start, std::uint32_t end,
                            std::uint32_t step, std::uint32_t span, std::uint8_t type,
                            std::uint16_t count) {
  Bytes b;
  u32(b, chrom);
  u32(b, start);
  u32(b, end);
  u32(b, step);
  u32(b, span);
  u8(b, type);
  u8(b, 0);
  u16(b, count);
  return b;
}

inline Section bedgraph(std::uint32_t chrom, const std::vector<BedItem>& items) {
  // items must be non-empty and in order, since the extent runs from the first item's start to the
  // last item's end. The item count is cut to 16 bits, so at most 65535 items fit.
  Section s{chrom, items.front().start, items.back().end, {}};
  s.bytes =
      section_header(chrom, s.start, s.end, 0, 0, 1, static_cast<std::uint16_t>(items.size()));
  // Each item takes 12 bytes: start, end and value.
  for (const BedItem& i : items) {
    u32(s.bytes, i.start);
    u32(s.bytes, i.end);
    f32(s.bytes, i.value);
  }
  return s;
}

inline Section variable_step(std::uint32_t chrom, std::uint32_t span,
                             const std::vector<VarItem>& items) {
  // The extent ends span bases after the last start: starts 100 and 130 with span 10 give [100,
  // 140). Items are 8 bytes each (start and value), and step stays 0.
  Section s{chrom, items.front().start, items.back().start + span, {}};
  s.bytes =
      section_header(chrom, s.start, s.end, 0, span, 2, static_cast<std::uint16_t>(items.size()));
  for (const VarItem& i : items) {
    u32(s.bytes, i.start);
    f32(s.bytes, i.value);
  }
  return s;
}

inline Section fixed_step(std::uint32_t chrom, std::uint32_t start, std::uint32_t step,
                          std::uint32_t span, const std::vector<float>& values) {
  const auto n = static_cast<std::uint32_t>(values.size());
  // The last value starts at start + (n − 1)·step and covers span bases, so start 50, step 5, span
  // 3 and four values give an end of 50 + 15 + 3 = 68. values must be non-empty, or n − 1 wraps.
  // Only the 4-byte values follow the header.
  Section s{chrom, start, start + (n - 1) * step + span, {}};
  s.bytes = section_header(chrom, start, s.end, step, span, 3, static_cast<std::uint16_t>(n));
  for (float v : values) f32(s.bytes, v);
  return s;
}

inline Bytes zlib(const Bytes& in) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  // Sizes the buffer to the library's worst-case bound, compresses at level 6, then shrinks the
  // buffer to the bytes actually produced.
  Bytes out(libdeflate_zlib_compress_bound(c, in.size()));
  out.resize(libdeflate_zlib_compress(c, in.data(), in.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// One index entry: the section's chromosome and extent, plus where its stored block lies in the
// file and how many bytes it takes.
struct Leaf {
  std::uint32_t chrom, start, end;
  std::uint64_t offset, size;
};

// Appends an R-tree with `block` children per node, nodes back to back, root first.
inline void rtree(Bytes& file, const std::vector<Leaf>& leaves, std::uint32_t block) {
  // The index header takes 48 bytes: a fixed marker word, the block size and the leaf count, then
  // the first leaf's chrom and start and the last leaf's chrom and end (zeros when there are no
  // leaves), then further fixed fields.
  const std::size_t header_at = file.size();
  u32(file, 0x2468ACE0);
  u32(file, block);
  u64(file, leaves.size());
  u32(file, leaves.empty() ? 0 : leaves.front().chrom);
  u32(file, leaves.empty() ? 0 : leaves.front().start);
  u32(file, leaves.empty() ? 0 : leaves.back().chrom);
  u32(file, leaves.empty() ? 0 : leaves.back().end);
  u64(file, header_at);
  u32(file, 1);
  u32(file, 0);
  // Levels bottom-up: each entry is a range and the index of its first leaf.
  struct Range {
    std::uint32_t c0, s0, c1, s1;
  };
  std::vector<std::vector<Range>> levels;
  std::vector<Range> level;
  for (const Leaf& l : leaves) level.push_back({l.chrom, l.start, l.chrom, l.end});
  levels.push_back(level);
  // Groups each run of block entries into one parent entry, spanning from the first child's start
  // to the last child's end, until a level fits in one node. For example, 600 leaves with block
  // 256 give levels of 600 and 3 entries.
  while (levels.back().size() > block) {
    std::vector<Range> up;
    const auto& below = levels.back();
    for (std::size_t i = 0; i < below.size(); i += block) {
      const std::size_t j = std::min(below.size(), i + block) - 1;
      up.push_back({below[i].c0, below[i].s0, below[j].c1, below[j].s1});
    }
    levels.push_back(up);
  }
  // Node sizes per level (top level first) to compute child offsets.
  std::vector<std::size_t> level_start(levels.size());
  // Precomputes where each level's nodes begin, with the root written first. Each node has a
  // 4-byte header; leaf items take 32 bytes (range, offset and size) and inner items 24 (range and
  // child offset). For 600 leaves the root takes 4 + 3·24 = 76 bytes and the leaf level 3·4 +
  // 600·32.
  std::size_t at = file.size();
  for (std::size_t k = levels.size(); k-- > 0;) {
    level_start[k] = at;
    const std::size_t items = levels[k].size();
    const std::size_t nodes = (items + block - 1) / block;
    at += nodes * 4 + items * (k == 0 ? 32 : 24);
  }
  for (std::size_t k = levels.size(); k-- > 0;) {
    const auto& items = levels[k];
    for (std::size_t i = 0; i < items.size(); i += block) {
      const std::size_t n = std::min<std::size_t>(block, items.size() - i);
      // Node header: a leaf flag, a zero byte and the item count.
      u8(file, k == 0 ? 1 : 0);
      u8(file, 0);
      u16(file, static_cast<std::uint16_t>(n));
      for (std::size_t j = i; j < i + n; ++j) {
        u32(file, items[j].c0);
        u32(file, items[j].s0);
        u32(file, items[j].c1);
        u32(file, items[j].s1);
        // Leaf entries carry the block's file offset and stored size; inner entry j points to node
        // j of the level below. Only a level's last node can be partial, so with block 256 the
        // third leaf node starts 2·(4 + 256·32) bytes into the leaf level.
        if (k == 0) {
          u64(file, leaves[j].offset);
          u64(file, leaves[j].size);
        } else {
          // Child node j of level k-1 starts after j full nodes of that level.
          u64(file, level_start[k - 1] + j * (4 + block * (k - 1 == 0 ? 32 : 24)));
        }
      }
    }
  }
}

// With compress false, sections are stored raw and the field at 0x34 is 0. rtree_block sets the
// children per index node, and small values force deeper trees.
struct Options {
  bool compress = true;
  std::uint32_t rtree_block = 256;
};

// A complete file: header, no zoom levels, summary, chromosome tree (one leaf), data, index.
inline Bytes build(const std::vector<Chrom>& chroms, const std::vector<Section>& sections,
                   Options options = {}) {
  // Starts with 64 header bytes and 40 summary bytes, all zero, so the zoom count at byte 6 and
  // the whole summary stay 0. Version 4 goes at byte 4 and the summary offset 64 at 0x2C.
  Bytes f(64 + 40, 0);
  set_u32(f, 0, 0x888FFC26);
  set_u16(f, 4, 4);
  set_u64(f, 0x2C, 64);
  const std::size_t tree_at = f.size();
  // Chromosome tree keys are as long as the longest name, padded with zeros, and at least 1 byte:
  // "chr1" and "chr10" give 5.
  std::size_t key = 1;
  for (const Chrom& c : chroms) key = std::max(key, c.name.size());
  u32(f, 0x78CA8C91);
  // The tree is a single leaf node holding every chromosome, so its block size is the chromosome
  // count (at least 1). Ids follow the given order, and the 8-byte values hold the id and the
  // length.
  u32(f, static_cast<std::uint32_t>(std::max<std::size_t>(chroms.size(), 1)));
  u32(f, static_cast<std::uint32_t>(key));
  u32(f, 8);
  u64(f, chroms.size());
  u64(f, 0);
  u8(f, 1);
  u8(f, 0);
  u16(f, static_cast<std::uint16_t>(chroms.size()));
  for (std::size_t i = 0; i < chroms.size(); ++i) {
    Bytes name(key, 0);
    std::memcpy(name.data(), chroms[i].name.data(), chroms[i].name.size());
    put(f, name.data(), key);
    u32(f, static_cast<std::uint32_t>(i));
    u32(f, chroms[i].length);
  }
  const std::size_t data_at = f.size();
  u64(f, sections.size());
  std::vector<Leaf> leaves;
  std::size_t largest = 0;
  for (const Section& s : sections) {
    // The index records the stored, possibly compressed, size, while largest tracks uncompressed
    // sizes for the buffer field at 0x34, which is raised to at least 32768.
    const Bytes block = options.compress ? zlib(s.bytes) : s.bytes;
    largest = std::max(largest, s.bytes.size());
    leaves.push_back({s.chrom_id, s.start, s.end, f.size(), block.size()});
    put(f, block.data(), block.size());
  }
  const std::size_t index_at = f.size();
  rtree(f, leaves, options.rtree_block);
  u32(f, 0x888FFC26);
  // The offsets are patched only now because the tree, data and index positions depend on
  // everything written before them. The file ends with the same word as byte 0.
  set_u64(f, 8, tree_at);
  set_u64(f, 16, data_at);
  set_u64(f, 24, index_at);
  set_u32(f, 0x34,
          options.compress ? static_cast<std::uint32_t>(std::max<std::size_t>(largest, 32768)) : 0);
  return f;
}

// A file in a private temporary folder, removed with it.
class TempDir {
 public:
  // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder.
  TempDir() {
    char pattern[] = "/tmp/bigwig_test_XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  // Removes the folder and everything written into it; failures go into an unused error_code
  // instead of raising an exception.
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // Skips fwrite for empty input, so an empty file is still created.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace bigwig_fixture

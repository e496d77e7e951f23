// Fixed numbers and little-endian field access of the bigWig file layout.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::bigwig {

// Every field is stored little-endian; the loads below copy bytes as they are.
static_assert(std::endian::native == std::endian::little,
              "bigWig access assumes a little-endian host");

inline constexpr std::uint32_t kBigWigMagic = 0x888FFC26;
inline constexpr std::uint32_t kChromTreeMagic = 0x78CA8C91;
inline constexpr std::uint32_t kRTreeMagic = 0x2468ACE0;

inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kZoomHeaderSize = 24;
inline constexpr std::size_t kSummarySize = 40;
inline constexpr std::size_t kChromTreeHeaderSize = 32;
inline constexpr std::size_t kRTreeHeaderSize = 48;
inline constexpr std::size_t kNodeHeaderSize = 4;
inline constexpr std::size_t kRTreeLeafItemSize = 32;
inline constexpr std::size_t kRTreeBranchItemSize = 24;
inline constexpr std::size_t kSectionHeaderSize = 24;
inline constexpr std::size_t kZoomRecordSize = 32;

// Section types of data blocks.
inline constexpr std::uint8_t kBedGraphSection = 1;
inline constexpr std::uint8_t kVariableStepSection = 2;
inline constexpr std::uint8_t kFixedStepSection = 3;

// The largest section any writer can produce: the item count is a u16 and the widest item is 12
// bytes. Nothing past this can hold data, so readers never need a larger buffer.
inline constexpr std::size_t kMaxSectionBytes = kSectionHeaderSize + 65535 * 12;

inline std::uint16_t load_u16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline std::uint32_t load_u32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline std::uint64_t load_u64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline float load_f32(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store_u16(std::uint8_t* p, std::uint16_t v) {
  std::memcpy(p, &v, sizeof v);
}
inline void store_u32(std::uint8_t* p, std::uint32_t v) {
  std::memcpy(p, &v, sizeof v);
}
inline void store_f32(std::uint8_t* p, float v) {
  std::memcpy(p, &v, sizeof v);
}

// Appends fields to a growing byte buffer.
class ByteSink {
 public:
  explicit ByteSink(std::vector<std::uint8_t>& out) : out_(out) {}
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v) { put(&v, sizeof v); }
  void u32(std::uint32_t v) { put(&v, sizeof v); }
  void u64(std::uint64_t v) { put(&v, sizeof v); }
  void f32(float v) { put(&v, sizeof v); }
  void f64(double v) { put(&v, sizeof v); }
  void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  void bytes(const void* p, std::size_t n) { put(p, n); }

 private:
  void put(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  std::vector<std::uint8_t>& out_;
};

// A (chromId, base) position as one ordered key: chromosome first, then base.
inline std::uint64_t position_key(std::uint32_t chrom_id, std::uint32_t base) {
  return (std::uint64_t{chrom_id} << 32) | base;
}

}  // namespace platform::bigwig

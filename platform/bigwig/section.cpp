/*
 * Decodes one inflated bigWig data section and writes its items' values into a per-base output
 * array. apply_section checks the header and that the item count fits the section, then dispatches
 * by section type to a bedGraph, variableStep or fixedStep decoder. Each decoder skips the items
 * wholly before the query window and stops at the first item starting at or after its end. paint
 * clips each item to the window. Positions are widened to 64 bits, so item ends computed from
 * start plus span or step cannot wrap.
 */
#include "platform/bigwig/section.hpp"

#include <algorithm>

#include "platform/bigwig/format.hpp"

namespace platform::bigwig {

namespace {

struct SectionHeader {
  std::uint32_t chrom_id;
  std::uint32_t start;
  std::uint32_t step;
  std::uint32_t span;
  std::uint8_t type;
  std::size_t count;
};

SectionHeader read_header(const std::uint8_t* p) {
  // The section end at offset 8 and the reserved byte at 21 are not needed, and the item count at
  // 22 is 16 bits.
  return {load_u32(p),      load_u32(p + 4), load_u32(p + 12),
          load_u32(p + 16), p[20],           load_u16(p + 22)};
}

// Writes `value` over the part of [item_start, item_end) inside [start, end); positions are
// 64-bit so that item ends computed from step and span cannot wrap.
inline void paint(std::uint64_t item_start, std::uint64_t item_end, float value,
                  std::uint64_t start, std::uint64_t end, float* out) {
  const std::uint64_t a = std::max(item_start, start);
  const std::uint64_t b = std::min(item_end, end);
  // Item [100, 110) and window [105, 120) give a = 105 and b = 110, so out[0] to out[4] are
  // written.
  if (a < b) std::fill(out + (a - start), out + (b - start), value);
}

// Items are in increasing position: skip those ending at or before `start` by binary search, then
// stop at the first item starting at or after `end`.
void apply_bedgraph(const std::uint8_t* items, std::size_t count, std::uint64_t start,
                    std::uint64_t end, float* out) {
  std::size_t lo = 0;
  std::size_t hi = count;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    // bedGraph items are 12 bytes of start, end and value. The search finds the first item whose
    // end lies past `start`.
    if (load_u32(items + mid * 12 + 4) <= start) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  for (std::size_t i = lo; i < count; ++i) {
    const std::uint8_t* p = items + i * 12;
    const std::uint32_t s = load_u32(p);
    // Relies on increasing starts: no later item can reach the window.
    if (s >= end) break;
    paint(s, load_u32(p + 4), load_f32(p + 8), start, end, out);
  }
}

void apply_variable_step(const std::uint8_t* items, std::size_t count, std::uint32_t span,
                         std::uint64_t start, std::uint64_t end, float* out) {
  std::size_t lo = 0;
  std::size_t hi = count;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    // variableStep items are 8 bytes of start and value. The end is start + span, summed in 64
    // bits.
    if (std::uint64_t{load_u32(items + mid * 8)} + span <= start) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  for (std::size_t i = lo; i < count; ++i) {
    const std::uint8_t* p = items + i * 8;
    const std::uint64_t s = load_u32(p);
    if (s >= end) break;
    paint(s, s + span, load_f32(p + 4), start, end, out);
  }
}

void apply_fixed_step(const std::uint8_t* items, std::size_t count, const SectionHeader& h,
                      std::uint64_t start, std::uint64_t end, float* out) {
  std::size_t first = 0;
  // With h.start 1000, span 25, step 25 and start 1100, first = 75 / 25 = 3. Item 3 is [1075,
  // 1100) and paints nothing, and item 4 is [1100, 1125). So first may be one item early but never
  // passes an overlapping one. With step 0, every item sits at h.start, so none is skipped.
  if (h.step > 0 && start > std::uint64_t{h.start} + h.span) {
    // Items before this one end at or before `start`.
    first = static_cast<std::size_t>((start - h.start - h.span) / h.step);
  }
  for (std::size_t i = first; i < count; ++i) {
    // 64-bit arithmetic, so step * i cannot wrap for any 16-bit count.
    const std::uint64_t s = std::uint64_t{h.start} + std::uint64_t{h.step} * i;
    if (s >= end) break;
    paint(s, s + h.span, load_f32(items + i * 4), start, end, out);
  }
}

}  // namespace

Result<> apply_section(std::span<const std::uint8_t> section, std::uint32_t chrom_id,
                       std::uint32_t start, std::span<float> out) {
  if (section.size() < kSectionHeaderSize) return fail("bigWig data block is too short");
  const SectionHeader h = read_header(section.data());
  // Not an error: the reader may fetch blocks holding several chromosomes.
  if (h.chrom_id != chrom_id) return {};
  std::size_t item_size = 0;
  switch (h.type) {
    case kBedGraphSection:
      item_size = 12;
      break;
    case kVariableStepSection:
      item_size = 8;
      break;
    case kFixedStepSection:
      item_size = 4;
      break;
    default:
      return fail("bigWig data block has unknown section type {}", h.type);
  }
  // Safe to subtract after the check above. count is at most 65535, so the product stays small.
  if (section.size() - kSectionHeaderSize < h.count * item_size) {
    return fail("bigWig data block holds fewer items than its header says");
  }
  const std::uint8_t* items = section.data() + kSectionHeaderSize;
  const std::uint64_t end = std::uint64_t{start} + out.size();
  switch (h.type) {
    case kBedGraphSection:
      apply_bedgraph(items, h.count, start, end, out.data());
      break;
    case kVariableStepSection:
      apply_variable_step(items, h.count, h.span, start, end, out.data());
      break;
    // Only fixed step reaches here, since unknown types were refused above.
    default:
      apply_fixed_step(items, h.count, h, start, end, out.data());
      break;
  }
  return {};
}

}  // namespace platform::bigwig

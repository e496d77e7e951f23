// A record of the BAM file as counting sees it: a plain copy of the fields it uses, made by the
// region query from each record, so that counting never sees the BAM library's types.
#pragma once

#include <cstdint>

namespace velkin {

// The SAM flag bits that counting tests by name.
namespace sam_flag {
inline constexpr std::uint16_t proper_pair = 0x2;
inline constexpr std::uint16_t unmapped = 0x4;
inline constexpr std::uint16_t reverse = 0x10;
inline constexpr std::uint16_t mate_reverse = 0x20;
}  // namespace sam_flag

struct AlignedRead {
  std::uint16_t flag = 0;            // all 16 bits, as stored
  std::uint8_t mapping_quality = 0;  // 255: unknown
  std::int32_t tid = -1;             // reference, -1 for none
  std::int64_t pos = -1;             // 0-based start, -1 for none
  // pos plus the reference span of the CIGAR (M, D, N, = and X operations), and at least pos + 1:
  // a read whose CIGAR consumes no reference base covers one base at its start.
  std::int64_t end = 0;
  int bad_cigar_op = -1;       // the first CIGAR operation code above 8, or -1
  std::int32_t mate_tid = -1;  // the mate's reference, -1 for none
  std::int64_t mate_pos = -1;  // the mate's 0-based start, -1 for none
  std::int32_t tlen = 0;       // the template length's low 32 bits, as a signed number
};

}  // namespace velkin

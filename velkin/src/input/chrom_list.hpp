// The BAM header's reference sequences, in header order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkin {

struct ChromEntry {
  std::string name;          // the header's name: UTF-8 without spaces or control characters
  std::uint32_t length = 0;  // low 32 bits of the header length
};

// Entry i describes the reference with header index (tid) i.
using ChromList = std::vector<ChromEntry>;

}  // namespace velkin

// Fixtures shared by velkin's unit tests: a list of references, and shell commands (samtools) run
// for their status.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

#include "velkin/src/input/chrom_list.hpp"

namespace test_support {

// References chr1 to chrN of 1,000 bases.
inline velkin::ChromList chroms_of(std::size_t n) {
  velkin::ChromList list;
  for (std::size_t i = 1; i <= n; ++i) list.push_back({"chr" + std::to_string(i), 1000});
  return list;
}

// Runs a shell command; false when it fails.
inline bool run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

}  // namespace test_support

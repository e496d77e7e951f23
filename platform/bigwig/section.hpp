// Decoding one inflated data section into per-base values.
#pragma once

#include <cstdint>
#include <span>

#include "platform/error/error.hpp"

namespace platform::bigwig {

// Writes the value of every item of `section` that lies in [start, start + out.size()) of
// chromosome `chrom_id` into `out` (out[0] is base `start`). A section of another chromosome
// writes nothing. Fails for a section that is too short for its item count or of an unknown type.
Result<> apply_section(std::span<const std::uint8_t> section, std::uint32_t chrom_id,
                       std::uint32_t start, std::span<float> out);

}  // namespace platform::bigwig

// Run parameters for orsimo's unit tests, made by make_params from a command line as a run makes
// them, so that what it derives from the lengths (the columns per sample) agrees with them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "orsimo/src/cli.hpp"
#include "orsimo/src/params.hpp"

namespace test_support {

// The parameters of a command line that make_params accepts; a refusal fails the test.
inline orsimo::Params params_of(const orsimo::Cli& cli) {
  auto params = orsimo::make_params(cli);
  EXPECT_TRUE(params.has_value()) << (params ? "" : params.error().report());
  return params ? std::move(*params) : orsimo::Params{};
}

// reference-point: `up` bases before the point and `down` after it, in bins of `bin` bases; every
// other option at its default.
inline orsimo::Params point_params(std::uint64_t up, std::uint64_t down, std::uint64_t bin,
                                   orsimo::RefPoint point = orsimo::RefPoint::Tss,
                                   bool nan_after_end = false) {
  orsimo::ReferencePoint command;
  command.common.before_region_start_length = up;
  command.common.after_region_start_length = down;
  command.common.bin_size = bin;
  command.common.nan_after_end = nan_after_end;
  command.reference_point = orsimo::ref_point_name(point);
  return params_of(command);
}

// A scale-regions command line: flanks of `up` and `down` bases, the body scaled to `body` bases,
// unscaled ends of `u5` and `u3` bases, in bins of `bin` bases; every other option at its default.
inline orsimo::ScaleRegions scale_regions_command(std::uint64_t up, std::uint64_t down,
                                                  std::uint64_t body, std::uint64_t u5,
                                                  std::uint64_t u3, std::uint64_t bin) {
  orsimo::ScaleRegions command;
  command.common.before_region_start_length = up;
  command.common.after_region_start_length = down;
  command.common.bin_size = bin;
  command.region_body_length = body;
  command.unscaled_5_prime = u5;
  command.unscaled_3_prime = u3;
  return command;
}

// The parameters of that command line.
inline orsimo::Params scaled_params(std::uint64_t up, std::uint64_t down, std::uint64_t body,
                                    std::uint64_t u5, std::uint64_t u3, std::uint64_t bin) {
  return params_of(scale_regions_command(up, down, body, u5, u3, bin));
}

}  // namespace test_support

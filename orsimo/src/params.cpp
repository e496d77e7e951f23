#include "params.hpp"

namespace orsimo {

std::int64_t columns_per_sample(const Params& params) {
  const auto total = static_cast<std::int64_t>(params.upstream + params.downstream + params.body +
                                               params.unscaled_5_prime + params.unscaled_3_prime);
  return total / static_cast<std::int64_t>(params.bin_size);
}

const char* ref_point_name(RefPoint point) {
  switch (point) {
    case RefPoint::Tss: return "TSS";
    case RefPoint::Tes: return "TES";
    case RefPoint::Center: return "center";
  }
  return "TSS";
}

const char* average_type_name(AverageType type) {
  switch (type) {
    case AverageType::Mean: return "mean";
    case AverageType::Median: return "median";
    case AverageType::Min: return "min";
    case AverageType::Max: return "max";
    case AverageType::Sum: return "sum";
    case AverageType::Std: return "std";
  }
  return "mean";
}

}  // namespace orsimo

#include "matrix/filter.hpp"

namespace orsimo {

void filter_zero_rows(ScoreMatrix&, const Params&) {}

}  // namespace orsimo

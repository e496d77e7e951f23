#include "matrix/sort.hpp"

namespace orsimo {

void sort_rows(ScoreMatrix&, const Params&) {}

}  // namespace orsimo

/*
 * Clamps a zone interval to the chromosome, sets the bases that fall outside it to NaN, and fills
 * the bases inside it from the reader's values query.
 */
#include "orsimo/src/sampling/bigwig_reader.hpp"

#include <algorithm>
#include <limits>

#include "orsimo/src/regions/coordinates.hpp"

namespace orsimo {

void read_interval(platform::bigwig::Reader& reader, std::string_view chrom,
                   std::uint32_t chrom_length, Interval interval, std::span<float> out) {
  constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();
  // The query is clamped to [0, chrom_length). For example, the interval [-3, 5) on a chromosome
  // of length 100 queries [0, 5).
  const std::int64_t query_start = std::max<std::int64_t>(interval.start, 0);
  const std::int64_t query_end =
      std::max<std::int64_t>(std::min<std::int64_t>(interval.end, chrom_length), 0);
  // An interval wholly before 0 or past the chromosome's end queries nothing.
  if (query_end <= query_start) {
    std::fill(out.begin(), out.end(), kMissing);
    return;
  }
  const auto skipped = static_cast<std::size_t>(base_count(interval.start, query_start));
  const auto count = static_cast<std::size_t>(base_count(query_start, query_end));
  // Only the values outside the query are set to NaN here, because the reader writes the values in
  // between.
  std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(skipped), kMissing);
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(skipped + count), out.end(), kMissing);
  const auto read =
      reader.values(chrom, static_cast<std::uint32_t>(query_start),
                    static_cast<std::uint32_t>(query_end), out.subspan(skipped, count));
  if (!read) std::fill(out.begin(), out.end(), kMissing);
}

}  // namespace orsimo

/*
 * Turns a BAI index's mapped-read counts into the run's scale factor and its progress line.
 * scale_factor_of sums the counts of the references not ignored, refusing an index without counts
 * where the method needs them. factor_for then applies the chosen method to that total, and
 * factor_text renders the result, including non-finite factors.
 */
#include "velkin/src/normalisation.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "platform/text/utf8.hpp"

namespace velkin {
namespace {

using platform::fail;
using platform::Result;

// Every operation is rounded on its own, in this order, so that the factor is the same bit for
// bit on every build.
Result<ScaleFactor> factor_for(NormalisationMethod method, const NormalisationSettings& settings,
                               std::uint64_t total) {
  const double m = static_cast<double>(total);
  const double w = static_cast<double>(settings.bin_size);
  const double sf = settings.scale_factor;
  ScaleFactor result{.factor = sf, .mapped = total, .read_length_estimated = false};
  switch (method) {
    case NormalisationMethod::None:
      break;
    case NormalisationMethod::CPM: {
      // A total of 0 makes q zero and the factor infinite, printed as "inf"; e.g. 2,000,000 reads
      // with scale 1 give q = 2 and a factor of 0.5.
      const double q = m / 1000000.0;
      result.factor = (1.0 / q) * sf;
      break;
    }
    case NormalisationMethod::BPM: {
      // With bins of 50 and 1,000,000 reads: k = 0.05, q = 20,000,000 then 20, d = 1, factor = sf.
      const double k = w / 1000.0;
      double q = m / k;
      q = q / 1000000.0;
      const double d = k * q;
      result.factor = sf * (1.0 / d);
      break;
    }
    case NormalisationMethod::RPKM: {
      // With 2,000,000 reads and bins of 50: q = 2, k = 0.05, d = 0.1, factor = 10 × sf.
      const double q = m / 1000000.0;
      const double k = w / 1000.0;
      const double d = q * k;
      result.factor = sf * (1.0 / d);
      break;
    }
    case NormalisationMethod::RPGC: {
      if (!settings.effective_genome_size) {
        return fail("--effectiveGenomeSize required for RPGC");
      }
      const double g = static_cast<double>(*settings.effective_genome_size);
      double r = RPGC_READ_LEN_ESTIMATE;
      if (settings.fragment_length) {
        r = static_cast<double>(*settings.fragment_length);
      } else {
        result.read_length_estimated = true;
      }
      // With r = 50, 1,000,000 reads and g = 100,000,000: d = 50,000,000 then 0.5, factor = 2 ×
      // sf.
      double d = r * m;
      d = d / g;
      result.factor = sf * (1.0 / d);
      break;
    }
  }
  return result;
}

// Six decimals for finite values; the non-finite ones spelled as users of the tool expect.
std::string factor_text(double factor) {
  if (std::isnan(factor)) return "NaN";
  if (std::isinf(factor)) return factor > 0 ? "inf" : "-inf";
  return fmt::format("{:.6f}", factor);
}

}  // namespace

std::string scale_factor_line(const ScaleFactor& scale, std::string_view method_text) {
  return fmt::format("[velkin] mapped={} normalize={} scale_factor={}\n", scale.mapped, method_text,
                     factor_text(scale.factor));
}

Result<ScaleFactor> scale_factor_of(const NormalisationSettings& settings, const ChromList& chroms,
                                    const BaiIndex& index, const std::string& bam_path) {
  // An unknown --normalizeUsing fails here with the settings' own error, before any count is read.
  if (!settings.method) return fail(settings.method.error());
  const NormalisationMethod method = *settings.method;
  const std::unordered_set<std::string_view> ignored(settings.ignored.begin(),
                                                     settings.ignored.end());
  // References past either list have no count; so has one whose index entry holds none.
  std::uint64_t total = 0;
  const std::size_t n = std::min(chroms.size(), index.references.size());
  for (std::size_t i = 0; i < n; ++i) {
    const BaiReference& reference = index.references[i];
    if (ignored.contains(chroms[i].name)) continue;
    if (reference.has_metadata) {
      total += reference.mapped;
    } else if (method != NormalisationMethod::None && reference.lists_records()) {
      return fail(
          "index {}.bai holds no mapped-read counts (needed by --normalizeUsing {}); re-index it "
          "with `samtools index`",
          platform::lossy_utf8(bam_path), settings.method_text);
    }
  }
  return factor_for(method, settings, total);
}

}  // namespace velkin

#include "velkin/src/normalisation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "platform/cli/choice.hpp"
#include "platform/text/utf8.hpp"

namespace velkin {
namespace {

using platform::Error;
using platform::fail;
using platform::Result;

// Without --extendReads, RPGC has no fragment length and assumes this read length instead.
constexpr double RPGC_READ_LEN_ESTIMATE = 50.0;

enum class NormalizationMethod { None, RPKM, CPM, BPM, RPGC };

Result<NormalizationMethod> parse_method(std::string_view text) {
  using platform::cli::Choice;
  static constexpr Choice<NormalizationMethod> kMethods[] = {
      {"", NormalizationMethod::None},     {"None", NormalizationMethod::None},
      {"RPKM", NormalizationMethod::RPKM}, {"CPM", NormalizationMethod::CPM},
      {"BPM", NormalizationMethod::BPM},   {"RPGC", NormalizationMethod::RPGC}};
  auto method = platform::cli::choose(kMethods, text, platform::cli::LetterCase::exact);
  if (!method) return fail("Unknown --normalizeUsing: {}", method.error());
  return *method;
}

// Every operation is rounded on its own, in this order, so that the factor is the same bit for
// bit on every build.
Result<double> factor_for(NormalizationMethod method, const Cli& cli, std::uint64_t total) {
  const double m = static_cast<double>(total);
  const double w = static_cast<double>(cli.bin_size);
  const double sf = cli.scale_factor;
  switch (method) {
    case NormalizationMethod::None:
      return sf;
    case NormalizationMethod::CPM: {
      const double q = m / 1000000.0;
      return (1.0 / q) * sf;
    }
    case NormalizationMethod::BPM: {
      const double k = w / 1000.0;
      double q = m / k;
      q = q / 1000000.0;
      const double d = k * q;
      return sf * (1.0 / d);
    }
    case NormalizationMethod::RPKM: {
      const double q = m / 1000000.0;
      const double k = w / 1000.0;
      const double d = q * k;
      return sf * (1.0 / d);
    }
    case NormalizationMethod::RPGC: {
      if (!cli.effective_genome_size) return fail("--effectiveGenomeSize required for RPGC");
      const double g = static_cast<double>(*cli.effective_genome_size);
      double r = RPGC_READ_LEN_ESTIMATE;
      if (cli.extend_reads) {
        r = static_cast<double>(*cli.extend_reads);
      } else {
        std::fputs("[WARN] RPGC without --extendReads; using read length = 50 as estimate\n",
                   stderr);
      }
      double d = r * m;
      d = d / g;
      return sf * (1.0 / d);
    }
  }
  return sf;
}

// Six decimals for finite values; the non-finite ones spelled as users of the tool expect.
std::string factor_text(double factor) {
  if (std::isnan(factor)) return "NaN";
  if (std::isinf(factor)) return factor > 0 ? "inf" : "-inf";
  return fmt::format("{:.6f}", factor);
}

}  // namespace

Result<double> scale_factor_of(const Cli& cli, const ChromList& chroms, const BaiIndex& index) {
  auto method = parse_method(cli.normalize_using);
  if (!method) return fail(std::move(method.error()));
  const std::unordered_set<std::string_view> ignored(cli.ignore_for_normalization.begin(),
                                                     cli.ignore_for_normalization.end());
  // References past either list have no count; so has one whose index entry holds none.
  std::uint64_t total = 0;
  const std::size_t n = std::min(chroms.size(), index.references.size());
  for (std::size_t i = 0; i < n; ++i) {
    const BaiReference& reference = index.references[i];
    if (ignored.contains(chroms[i].name)) continue;
    if (reference.has_metadata) {
      total += reference.mapped;
    } else if (*method != NormalizationMethod::None && reference.lists_records()) {
      return fail(
          "index {}.bai holds no mapped-read counts (needed by --normalizeUsing {}); re-index it "
          "with `samtools index`",
          platform::lossy_utf8(cli.bam), cli.normalize_using);
    }
  }
  auto factor = factor_for(*method, cli, total);
  if (!factor) return factor;
  if (cli.verbose) {
    fmt::print(stderr, "[velkin] mapped={} normalize={} scale_factor={}\n", total,
               cli.normalize_using, factor_text(*factor));
  }
  return factor;
}

}  // namespace velkin

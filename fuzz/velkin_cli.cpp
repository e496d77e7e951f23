// velkin's command line from any argument vector: a Cli or a report, never an exit or a crash.
// A Cli goes on to its settings and the chunk plan, whose chunks must be whole-bin runs
// inside their reference.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "velkin/src/cli.hpp"
#include "velkin/src/count/chunk_plan.hpp"
#include "velkin/src/params.hpp"

namespace {

void check_plan(const velkin::Cli& cli) {
  auto params = velkin::make_params(cli);
  if (!params || !params->region) return;
  static const velkin::ChromList chroms = {
      {"chr1", 12'000'000}, {"chr2", 1}, {"chrM", 16569}, {"big", 4294967295u}, {"empty", 0}};
  const auto chunks = velkin::plan_chunks(chroms, *params->region, params->counting.bin_size);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const velkin::Chunk& chunk = chunks[i];
    if (chunk.tid >= chroms.size() || chroms[chunk.tid].name != chunk.chrom) {
      fuzz::violated("a chunk names another reference");
    }
    if (chunk.chrom_len != chroms[chunk.tid].length) fuzz::violated("a chunk's reference length");
    if (!(chunk.start < chunk.end && chunk.end <= chunk.chrom_len)) {
      fuzz::violated("a chunk outside its reference or empty");
    }
    if (chunk.start % cli.bin_size != 0) fuzz::violated("a chunk off the bin grid");
    if (i > 0 && chunks[i - 1].tid == chunk.tid && chunks[i - 1].end > chunk.start) {
      fuzz::violated("chunks of a reference overlap or go backwards");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto args = fuzz::argument_vector("velkin", fuzz::as_text(data, size));
  auto parsed = velkin::try_parse_cli(args);
  if (!parsed) {
    fuzz::check_report(parsed.error());
    return 0;
  }
  const std::string debug = velkin::fmt_cli_debug(*parsed);
  if (debug.rfind("Cli { ", 0) != 0) fuzz::violated("debug text without its head");
  check_plan(*parsed);
  return 0;
}

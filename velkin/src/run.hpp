// One whole velkin run, from the command line to the written track, stage by stage, each stage in
// the folder of its name:
//   input   the BAM file through htslib, which no other folder sees: the header's references, the
//           BAI index (read once, checked against the file) and region queries through it, which
//           hand counting plain AlignedRead records; the blacklist;
//   count   the plan of chunks of whole bins, and each chunk's reads filtered, turned into
//           fragments and counted per bin, on the pool, one reader per thread;
//   output  each chunk's counts as bedGraph text, handed in plan order to the track being written
//           while counting goes on: a bedGraph file, or a bigWig file through a scratch file.
// Beside them: cli (the options), params (the run's settings, made from the options once: no
// stage sees the command line), normalisation (the scale factor from the index's mapped-read
// counts), and this file's run_coverage, which calls the stages in order and prints the run's
// progress lines.
#pragma once

#include "platform/error/error.hpp"

namespace velkin {

platform::Result<> run_coverage(int argc, char** argv);

}  // namespace velkin

#!/usr/bin/env bash
# Times velkin (bedGraph output) against plain BAM decoding (samtools view -c) on a generated BAM of
# about 20 million paired reads, at 1, 2 and all processors, and reports the time ratio and the
# peak memory of velkin; then velkin's bigWig output at all processors against its bedGraph
# output. With VELKIN_BASELINE, another velkin build runs in turn with this one on the same
# commands, and the ratios of this build to it are reported.
#
# Usage: bench/velkin_bench.sh [BUILD_DIR]
#   BUILD_DIR  a build configured with -DBUILD_BENCH=ON holding velkin and bench/gen_bam; when
#              omitted, an optimised build (RelWithDebInfo: -O2, with symbols for perf) is made in
#              build-bench/ of the repository.
# Environment:
#   VELKIN_BENCH_DIR      cache for the generated data and outputs (default /tmp/velkin-bench)
#   VELKIN_BENCH_PAIRS    read pairs to generate (default 10000000)
#   VELKIN_BENCH_REPEATS  alternating runs of each program per thread count (default 3)
#   VELKIN_BENCH_ARGS     extra velkin options (default none)
#   VELKIN_BASELINE       a velkin binary to pair with (an earlier build, say); default none
# Targets: velkin / samtools <= 1.25 at every thread count; velkin peak memory < 1 GiB; bigWig /
# bedGraph <= 1.3 at all processors; with a baseline, velkin / baseline <= 1.1.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${VELKIN_BENCH_DIR:-/tmp/velkin-bench}
pairs=${VELKIN_BENCH_PAIRS:-10000000}
repeats=${VELKIN_BENCH_REPEATS:-3}
read -r -a extra_args <<<"${VELKIN_BENCH_ARGS:-}"
baseline=${VELKIN_BASELINE:-}
# shellcheck source=bench/bench_helpers.sh
source "$repo/bench/bench_helpers.sh"

build=$(bench_build "$repo" "${1:-}" velkin gen_bam)
velkin=$build/velkin
gen_bam=$build/bench/gen_bam
for program in "$velkin" "$gen_bam"; do
  [[ -x $program ]] || { echo "missing $program (build with -DBUILD_BENCH=ON)" >&2; exit 1; }
done
command -v samtools >/dev/null || { echo "samtools is needed" >&2; exit 1; }

mkdir -p "$cache"
bam=$cache/reads-$pairs.bam
generate_once "$bam" "$gen_bam" "$pairs"
out=$cache/out.bedgraph
log=$cache/velkin.log

# Warm the page cache so that the first timed run is not the only one reading from disk.
cat "$bam" >/dev/null

threads=(1 2 "$(nproc)")
mapfile -t threads < <(printf '%s\n' "${threads[@]}" | awk '!seen[$0]++')

echo "data: $bam ($(du -h "$bam" | cut -f1)), $repeats alternating runs each"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
printf '%-8s %10s %12s %8s %12s %14s %14s %10s %8s\n' threads velkin_s samtools_s ratio \
  velkin_cpu_s samtools_cpu_s velkin_rss_MiB vs_base verdict
worst_rss=0
status=0
# "-p N" bedGraph runs of velkin, the baseline and samtools in turn; sets v and s (median wall
# seconds of velkin and samtools), vc and sc (median CPU seconds), peak (velkin's, KiB) and
# base_ratio (median of the paired velkin / baseline wall ratios, or "-").
bedgraph_runs() {
  local n=$1 t c rss bt
  local velkin_times=() samtools_times=() velkin_cpu=() samtools_cpu=() ratios=()
  peak=0
  for ((i = 0; i < repeats; i++)); do
    read -r t c rss < <(measure "$velkin" --bam "$bam" --outFileName "$out" \
      --outFileFormat bedgraph -p "$n" "${extra_args[@]}" 2>>"$log") ||
      { echo "velkin failed; see $log" >&2; exit 1; }
    velkin_times+=("$t")
    velkin_cpu+=("$c")
    if ((rss > peak)); then peak=$rss; fi
    if [[ -n $baseline ]]; then
      read -r bt _ _ < <(measure "$baseline" --bam "$bam" --outFileName "$out" \
        --outFileFormat bedgraph -p "$n" "${extra_args[@]}" 2>>"$log") ||
        { echo "the baseline failed; see $log" >&2; exit 1; }
      ratios+=("$(ratio "$t" "$bt")")
    fi
    read -r t c _ < <(measure samtools view -c -@ "$n" "$bam")
    samtools_times+=("$t")
    samtools_cpu+=("$c")
  done
  v=$(median "${velkin_times[@]}")
  s=$(median "${samtools_times[@]}")
  vc=$(median "${velkin_cpu[@]}")
  sc=$(median "${samtools_cpu[@]}")
  base_ratio=-
  if [[ -n $baseline ]]; then base_ratio=$(median "${ratios[@]}"); fi
}

for n in "${threads[@]}"; do
  bedgraph_runs "$n"
  r=$(ratio "$v" "$s")
  verdict=ok
  if over "$r" 1.25; then verdict=SLOW; status=1; fi
  if [[ $base_ratio != - ]] && over "$base_ratio" 1.1; then
    verdict="$verdict,SLOWER"; status=1
  fi
  if ((peak >= 1048576)); then verdict="$verdict,BIG"; status=1; fi
  if ((peak > worst_rss)); then worst_rss=$peak; fi
  printf '%-8s %10s %12s %8s %12s %14s %14s %10s %8s\n' "$n" "$v" "$s" "$r" "$vc" "$sc" \
    "$(mib "$peak")" "$base_ratio" "$verdict"
done

# bigWig against bedGraph at all processors, in turn, paired run by run.
n=$(nproc)
ratios=() bigwig_times=() bigwig_peak=0
for ((i = 0; i < repeats; i++)); do
  read -r t _ rss < <(measure "$velkin" --bam "$bam" --outFileName "$cache/out.bw" \
    --outFileFormat bigwig -p "$n" "${extra_args[@]}" 2>>"$log") ||
    { echo "velkin failed; see $log" >&2; exit 1; }
  read -r bt _ _ < <(measure "$velkin" --bam "$bam" --outFileName "$out" \
    --outFileFormat bedgraph -p "$n" "${extra_args[@]}" 2>>"$log") ||
    { echo "velkin failed; see $log" >&2; exit 1; }
  bigwig_times+=("$t")
  ratios+=("$(ratio "$t" "$bt")")
  if ((rss > bigwig_peak)); then bigwig_peak=$rss; fi
done
bigwig_ratio=$(median "${ratios[@]}")
verdict=ok
if over "$bigwig_ratio" 1.3; then verdict=SLOW; status=1; fi
echo "bigWig at -p $n: $(median "${bigwig_times[@]}") s, $bigwig_ratio x the bedGraph run" \
  "(paired median), peak $(mib "$bigwig_peak") MiB: $verdict"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "velkin peak memory: $(mib "$worst_rss") MiB"
exit "$status"

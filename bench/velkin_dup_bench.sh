#!/usr/bin/env bash
# Times velkin --ignoreDuplicates (bedGraph output) on a pile of reads at one start whose keys
# crowd a few slots of the fixed hash of earlier builds, against as many ordinary reads at one
# start (both made by bench/gen_dup_bam), and reports the time ratio hostile / ordinary. With
# VELKIN_BASELINE, another velkin build runs once on each file (an earlier build with the fixed
# hash takes about a minute on the hostile one), its ratio is reported, and its tracks are
# compared byte for byte with this build's.
#
# Usage: bench/velkin_dup_bench.sh [BUILD_DIR]
#   BUILD_DIR  a build configured with -DBUILD_BENCH=ON holding velkin and bench/gen_dup_bam; when
#              omitted, one is made in build-bench/ of the repository.
# Environment:
#   VELKIN_BENCH_DIR      cache for the generated data and outputs (default /tmp/velkin-bench)
#   VELKIN_BENCH_READS    reads at the one start in each file (default 200000)
#   VELKIN_BENCH_REPEATS  alternating runs of this build on the two files (default 5)
#   VELKIN_BASELINE       a velkin binary to compare with (an earlier build, say); default none
# Target: hostile / ordinary <= 1.5 (the median of the paired ratios); with a baseline, the same
# tracks.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${VELKIN_BENCH_DIR:-/tmp/velkin-bench}
reads=${VELKIN_BENCH_READS:-200000}
repeats=${VELKIN_BENCH_REPEATS:-5}
baseline=${VELKIN_BASELINE:-}
# shellcheck source=bench/bench_helpers.sh
source "$repo/bench/bench_helpers.sh"

build=$(bench_build "$repo" "${1:-}" velkin gen_dup_bam)
velkin=$build/velkin
for program in "$velkin" "$build/bench/gen_dup_bam"; do
  [[ -x $program ]] || { echo "missing $program (build with -DBUILD_BENCH=ON)" >&2; exit 1; }
done
mkdir -p "$cache"
log=$cache/velkin.log
kinds=(hostile ordinary)
for kind in "${kinds[@]}"; do
  generate_once "$cache/dup-$kind-$reads.bam" "$build/bench/gen_dup_bam" "$kind" "$reads"
done

# Prints "WALL_SECONDS MAXRSS_KIB" of one run of velkin binary $1 on file kind $2, the track
# written to $3.
run() {
  local t rss
  read -r t _ rss < <(measure "$1" --bam "$cache/dup-$2-$reads.bam" --outFileName "$3" \
    --outFileFormat bedgraph --ignoreDuplicates 2>>"$log") ||
    { echo "$1 failed; see $log" >&2; exit 1; }
  echo "$t $rss"
}

echo "data: $reads reads at one start in each file; $repeats alternating runs"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
declare -A times=() peaks=()
ratios=()
for ((i = 0; i < repeats; i++)); do
  declare -A round=()
  for kind in "${kinds[@]}"; do
    read -r t rss < <(run "$velkin" "$kind" "$cache/dup-out-$kind.bedgraph") || exit 1
    round[$kind]=$t
    times[$kind]+="$t "
    if ((rss > ${peaks[$kind]:-0})); then peaks[$kind]=$rss; fi
  done
  ratios+=("$(ratio "${round[hostile]}" "${round[ordinary]}")")
done
status=0
printf '%-10s %-10s %8s %10s\n' build file wall_s peak_MiB
for kind in "${kinds[@]}"; do
  # shellcheck disable=SC2086
  printf '%-10s %-10s %8s %10s\n' this "$kind" "$(median ${times[$kind]})" \
    "$(mib "${peaks[$kind]}")"
done
x=$(median "${ratios[@]}")
verdict=ok
if over "$x" 1.5; then verdict=SLOW; status=1; fi
echo "this build: hostile / ordinary $x (median of paired runs): $verdict"

if [[ -n $baseline ]]; then
  declare -A base=()
  for kind in "${kinds[@]}"; do
    read -r t rss < <(run "$baseline" "$kind" "$cache/dup-base-$kind.bedgraph") || exit 1
    base[$kind]=$t
    printf '%-10s %-10s %8s %10s\n' baseline "$kind" "$t" "$(mib "$rss")"
    same=identical
    if ! cmp -s "$cache/dup-out-$kind.bedgraph" "$cache/dup-base-$kind.bedgraph"; then
      same=DIFFERENT; status=1
    fi
    echo "tracks of this build and the baseline on the $kind file: $same"
  done
  echo "baseline: hostile / ordinary $(ratio "${base[hostile]}" "${base[ordinary]}") (one run each)"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"

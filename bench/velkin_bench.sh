#!/usr/bin/env bash
# Times velkin (bedGraph output) against plain BAM decoding (samtools view -c) on a generated BAM of
# about 20 million paired reads, at 1, 2 and all processors, and reports the time ratio and the
# peak memory of velkin.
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
# Targets: velkin / samtools <= 1.25 at every thread count; velkin peak memory < 1 GiB.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${VELKIN_BENCH_DIR:-/tmp/velkin-bench}
pairs=${VELKIN_BENCH_PAIRS:-10000000}
repeats=${VELKIN_BENCH_REPEATS:-3}
read -r -a extra_args <<<"${VELKIN_BENCH_ARGS:-}"
python=/usr/bin/python3

build=${1:-}
if [[ -z $build ]]; then
  build=$repo/build-bench
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_BENCH=ON \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --target velkin gen_bam >/dev/null
fi
velkin=$build/velkin
gen_bam=$build/bench/gen_bam
for program in "$velkin" "$gen_bam"; do
  [[ -x $program ]] || { echo "missing $program (build with -DBUILD_BENCH=ON)" >&2; exit 1; }
done
command -v samtools >/dev/null || { echo "samtools is needed" >&2; exit 1; }

mkdir -p "$cache"
bam=$cache/reads-$pairs.bam
# The index is written last, so its presence means the data are complete.
if [[ ! -s $bam.bai ]]; then
  echo "generating $bam ($pairs pairs)..." >&2
  rm -f "$cache/partial.bam" "$cache/partial.bam.bai"
  "$gen_bam" "$cache/partial.bam" "$pairs"
  mv "$cache/partial.bam" "$bam"
  mv "$cache/partial.bam.bai" "$bam.bai"
fi
out=$cache/out.bedgraph
log=$cache/velkin.log

# Runs a command with standard output to /dev/null (or left alone for velkin, which writes a
# file) and prints "WALL_SECONDS CPU_SECONDS MAXRSS_KIB" of that one process (CPU is user plus
# system time, a figure that other load on the machine disturbs less than the wall time).
measure() {
  "$python" - "$@" <<'PY'
import os, sys, time
cmd = sys.argv[1:]
actions = [(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0)]
start = time.monotonic()
pid = os.posix_spawnp(cmd[0], cmd, os.environ, file_actions=actions)
_, status, usage = os.wait4(pid, 0)
wall = time.monotonic() - start
if os.waitstatus_to_exitcode(status) != 0:
    sys.exit(f"{cmd[0]} failed with status {os.waitstatus_to_exitcode(status)}")
print(f"{wall:.3f} {usage.ru_utime + usage.ru_stime:.3f} {usage.ru_maxrss}")
PY
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# Warm the page cache so that the first timed run is not the only one reading from disk.
cat "$bam" >/dev/null

threads=(1 2 "$(nproc)")
mapfile -t threads < <(printf '%s\n' "${threads[@]}" | awk '!seen[$0]++')

echo "data: $bam ($(du -h "$bam" | cut -f1)), $repeats alternating runs each"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
printf '%-8s %10s %12s %8s %12s %14s %14s %8s\n' threads velkin_s samtools_s ratio velkin_cpu_s \
  samtools_cpu_s velkin_rss_MiB verdict
worst_rss=0
status=0
for n in "${threads[@]}"; do
  velkin_times=() samtools_times=() velkin_cpu=() samtools_cpu=()
  peak=0
  for ((i = 0; i < repeats; i++)); do
    read -r t c rss < <(measure "$velkin" --bam "$bam" --outFileName "$out" \
      --outFileFormat bedgraph -p "$n" "${extra_args[@]}" 2>>"$log") ||
      { echo "velkin failed; see $log" >&2; exit 1; }
    velkin_times+=("$t")
    velkin_cpu+=("$c")
    if ((rss > peak)); then peak=$rss; fi
    read -r t c _ < <(measure samtools view -c -@ "$n" "$bam")
    samtools_times+=("$t")
    samtools_cpu+=("$c")
  done
  v=$(median "${velkin_times[@]}")
  s=$(median "${samtools_times[@]}")
  ratio=$(awk -v v="$v" -v s="$s" 'BEGIN {printf "%.3f", v / s}')
  mib=$(awk -v k="$peak" 'BEGIN {printf "%.1f", k / 1024}')
  verdict=ok
  if awk -v r="$ratio" 'BEGIN {exit !(r > 1.25)}'; then verdict=SLOW; status=1; fi
  if ((peak >= 1048576)); then verdict="$verdict,BIG"; status=1; fi
  if ((peak > worst_rss)); then worst_rss=$peak; fi
  printf '%-8s %10s %12s %8s %12s %14s %14s %8s\n' "$n" "$v" "$s" "$ratio" \
    "$(median "${velkin_cpu[@]}")" "$(median "${samtools_cpu[@]}")" "$mib" "$verdict"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "velkin peak memory: $(awk -v k="$worst_rss" 'BEGIN {printf "%.1f MiB", k / 1024}')"
exit "$status"

#!/usr/bin/env bash
# Times the bigWig writer on the same coverage data cut into few long or many short chromosomes:
# 20 x 20 Mb, 20,000 x 20 kb and 100,000 x 4 kb (1,000,000 reads of 100 bases in 50-base bins,
# from bench/bigwig_bench shape), at 3 threads (velkin's writer) and at all processors. Runs
# alternate between the shapes; each row gives medians and the median of the paired ratios to
# the 20-chromosome shape.
#
# Usage: bench/bigwig_bench_shapes.sh [BUILD_DIR [BASELINE]]
#   BUILD_DIR  a build configured with -DBUILD_BENCH=ON (default: build-bench/ of the repository,
#              made as an optimised build when missing)
#   BASELINE   another bigwig_bench program (an older build) to run alternately with this one
#              on every shape; its rows and the paired ratio new/baseline are added (a baseline
#              without a THREADS argument runs with its own thread count)
# Environment:
#   BIGWIG_SHAPES_DIR      cache for the data and outputs (default /tmp/bigwig-shapes)
#   BIGWIG_SHAPES_REPEATS  alternating runs of each (default 5)
# Target: 20,000 chromosomes at most 1.5x the 20-chromosome time.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-}
baseline=${2:-}
cache=${BIGWIG_SHAPES_DIR:-/tmp/bigwig-shapes}
repeats=${BIGWIG_SHAPES_REPEATS:-5}
if [[ -z $build ]]; then
  build=$repo/build-bench
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_BENCH=ON \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --target bigwig_bench >/dev/null
fi
bench=$build/bench/bigwig_bench
[[ -x $bench ]] || { echo "missing $bench (build with -DBUILD_BENCH=ON)" >&2; exit 1; }

mkdir -p "$cache"
shapes=("20 20000000" "20000 20000" "100000 4000")
for shape in "${shapes[@]}"; do
  dir=$cache/${shape// /x}
  if [[ ! -s $dir/track.bedGraph ]]; then
    mkdir -p "$dir"
    "$bench" shape $shape "$dir" || { rm -f "$dir/track.bedGraph"; exit 1; }
  fi
  cat "$dir/track.bedGraph" >/dev/null
done

# Runs the writer once; prints "WALL_SECONDS CPU_SECONDS MAXRSS_KIB" of the whole process.
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$cache/time.txt" "$@" >/dev/null
  awk '{printf "%s %.2f %s\n", $1, $2 + $3, $4}' "$cache/time.txt"
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

programs=(new)
[[ -n $baseline ]] && programs+=(baseline)
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
printf '%-8s %-9s %-13s %8s %8s %9s %12s %12s\n' program threads shape wall_s cpu_s peak_MiB \
  vs_20_chroms vs_baseline
for threads in 3 "$(nproc)"; do
  declare -A wall=() cpu=() rss=()
  for ((i = 0; i < repeats; i++)); do
    for shape in "${shapes[@]}"; do
      dir=$cache/${shape// /x}
      for program in "${programs[@]}"; do
        if [[ $program == new ]]; then
          command=("$bench" write "$dir/sizes.txt" "$dir/track.bedGraph" "$dir/new.bw" "$threads")
        else
          command=("$baseline" write "$dir/sizes.txt" "$dir/track.bedGraph" "$dir/baseline.bw")
        fi
        read -r t c r < <(measure "${command[@]}")
        key="$program ${shape// /x}"
        wall[$key]="${wall[$key]:-} $t"
        cpu[$key]="${cpu[$key]:-} $c"
        rss[$key]="${rss[$key]:-} $r"
      done
    done
  done
  for program in "${programs[@]}"; do
    for shape in "${shapes[@]}"; do
      key="$program ${shape// /x}"
      base="$program 20x20000000"
      # Paired ratios: run i of this shape over run i of the 20-chromosome shape (or baseline).
      read -r -a w <<<"${wall[$key]}"
      read -r -a b <<<"${wall[$base]}"
      ratios=() vs=()
      for ((i = 0; i < repeats; i++)); do
        ratios+=("$(awk -v a="${w[i]}" -v b="${b[i]}" 'BEGIN {printf "%.3f", a / b}')")
        if [[ $program == new && -n $baseline ]]; then
          read -r -a o <<<"${wall[baseline ${shape// /x}]}"
          vs+=("$(awk -v a="${w[i]}" -v b="${o[i]}" 'BEGIN {printf "%.3f", a / b}')")
        fi
      done
      peak=$(printf '%s\n' ${rss[$key]} | sort -g | tail -1)
      printf '%-8s %-9s %-13s %8s %8s %9s %12s %12s\n' "$program" "$threads" "${shape// /x}" \
        "$(median ${wall[$key]})" "$(median ${cpu[$key]})" \
        "$(awk -v k="$peak" 'BEGIN {printf "%.1f", k / 1024}')" "$(median "${ratios[@]}")" \
        "$( ((${#vs[@]})) && median "${vs[@]}" || echo -)"
    done
  done
  unset wall cpu rss
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

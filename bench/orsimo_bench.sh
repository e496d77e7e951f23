#!/usr/bin/env bash
# Benchmark of the orsimo row phase, then of whole reference-point runs for reference.
#
# Generates the data when it is missing, builds Release with the benchmark programs, runs
# orsimo_rows_bench (floor, rows@1, rows@N), times `orsimo reference-point` at 1 and N threads on
# 50,000 genes, and times it with peak memory on 1,000,000 elements of 500 bases (two score files,
# 1 kb around each centre in 50-base bins: 160 MB of matrix values), unsorted and sorted.
#
# Environment: ORSIMO_BENCH_DATA (data cache, default /tmp/orsimo-bench), ORSIMO_BENCH_BUILD
# (build directory, default build-bench beside the sources), BENCH_REPS (default 5), BENCH_THREADS
# (default nproc).
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
data=${ORSIMO_BENCH_DATA:-/tmp/orsimo-bench}
build=${ORSIMO_BENCH_BUILD:-$src/build-bench}
reps=${BENCH_REPS:-5}
threads=${BENCH_THREADS:-$(nproc)}

# The generator renames every file into place only when it is complete.
need_data=0
for f in regions.bed elements.bed sample1.bw sample2.bw sample3.bw sample4.bw; do
  [[ -s $data/$f ]] || need_data=1
done
if ((need_data)); then
  echo "== generating data in $data"
  /usr/bin/python3 "$src/bench/gen_orsimo_data.py" "$data"
fi

echo "== building Release in $build"
cmake -S "$src" -B "$build" -G Ninja -DBUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target orsimo orsimo_rows_bench

echo "== row phase"
"$build/bench/orsimo_rows_bench" "$data" --reps "$reps" --threads "$threads"

echo "== whole runs: orsimo reference-point, 4 score files, 50,000 regions"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for n in 1 "$threads"; do
  for ((r = 1; r <= 3; ++r)); do
    if ! /usr/bin/time -f "%e %U %M" -o "$out/time" \
      "$build/orsimo" reference-point -S "$data"/sample{1,2,3,4}.bw -R "$data/regions.bed" \
      -o "$out/out.gz" -p "$n" 2>"$out/log"; then
      cat "$out/log" >&2
      exit 1
    fi
    read -r wall user rss <"$out/time"
    printf 'orsimo -p %-3s run %d: %6.2f s wall, %6.2f s user, %7d KiB max RSS\n' \
      "$n" "$r" "$wall" "$user" "$rss"
  done
done
printf 'matrix: %s bytes\n' "$(stat -c %s "$out/out.gz")"

echo "== whole runs: 1,000,000 elements, 2 score files, -b 500 -a 500 --binSize 50"
values_mb=$((1000000 * 2 * 20 * 4 / 1000000))
for sort in keep descend; do
  for n in 1 "$threads"; do
    for ((r = 1; r <= 3; ++r)); do
      if ! /usr/bin/time -f "%e %U %M" -o "$out/time" \
        "$build/orsimo" reference-point -S "$data"/sample{1,2}.bw -R "$data/elements.bed" \
        -o "$out/out.gz" -b 500 -a 500 --binSize 50 --sortRegions "$sort" -p "$n" 2>"$out/log"; then
        cat "$out/log" >&2
        exit 1
      fi
      read -r wall user rss <"$out/time"
      printf 'orsimo %-7s -p %-3s run %d: %6.2f s wall, %6.2f s user, %7d KiB max RSS' \
        "$sort" "$n" "$r" "$wall" "$user" "$rss"
      printf ' (%d MB over the %d MB of values; budget 300)\n' \
        $((rss * 1024 / 1000000 - values_mb)) "$values_mb"
    done
  done
done

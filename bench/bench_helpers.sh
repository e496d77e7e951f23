# shellcheck shell=bash
# Shell helpers of the velkin benchmark scripts (sourced, not run): building, generating data once,
# measuring runs and reducing their figures.

# The velkin build to measure: BUILD_DIR when given, else an optimised build (RelWithDebInfo: -O2,
# with symbols for perf) made in build-bench/ of the repository with the given targets. Prints
# the build folder.
bench_build() {
  local repo=$1 build=$2
  shift 2
  if [[ -z $build ]]; then
    build=$repo/build-bench
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_BENCH=ON \
      -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" --target "$@" >/dev/null
  fi
  echo "$build"
}

# Makes BAM (and its .bai index) with GENERATOR PARTIAL ARGS..., under a partial name renamed
# into place, unless it is there: the index is written last, so its presence means the data are
# complete.
generate_once() {
  local bam=$1 generator=$2
  shift 2
  [[ -s $bam.bai ]] && return
  echo "generating $bam..." >&2
  local partial=${bam%.bam}.partial.bam
  rm -f "$partial" "$partial.bai"
  "$generator" "$partial" "$@"
  mv "$partial" "$bam"
  mv "$partial.bai" "$bam.bai"
}

# Runs a command with standard output to /dev/null and prints "WALL_SECONDS CPU_SECONDS MAXRSS_KIB"
# of that one process (CPU is user plus system time, a figure that other load on the machine
# disturbs less than the wall time). Fails when the command fails.
measure() {
  /usr/bin/python3 - "$@" <<'PY'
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

# The median of the numbers given as arguments.
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# The largest of the numbers given as arguments.
largest() { printf '%s\n' "$@" | sort -g | tail -n 1; }

# a / b with three decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }

# Succeeds when the first number is above the second.
over() { awk -v v="$1" -v l="$2" 'BEGIN {exit !(v > l)}'; }

# KiB as MiB with one decimal.
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

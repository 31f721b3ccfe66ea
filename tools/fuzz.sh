#!/usr/bin/env bash
# Runs every libFuzzer target for a while, several at once, and prints one
# line per target: runs, runs per second, coverage (edges and features) and
# findings (crash, leak and time-out inputs kept under build/fuzz/findings/;
# every sanitizer report, UBSan's among them, ends its run as a crash, and an
# input that runs FUZZ_TIMEOUT + FUZZ_TIMEOUT/2 + 1 seconds, 8 by default,
# ends it as a time-out: libFuzzer looks at the running input every
# FUZZ_TIMEOUT/2 + 1 seconds, so one that runs at least FUZZ_TIMEOUT seconds
# but less than that is caught only when a look falls late enough in it).
# Each run starts its targets' findings folders empty, so the table counts
# only what this run found.
#
#   bash tools/fuzz.sh [minutes] [target...]    hunting: default 15 minutes per target
#   bash tools/fuzz.sh --seconds N [target...]  the test command's short runs
#
# Without target names every target runs: those whose source is in
# tests/fuzz/ (a binary left in the build folder by a removed target is not).
# An interrupted run (Ctrl-C, SIGTERM or SIGHUP to the script) ends its
# targets, removes their scratch folders and exits with 128 + the signal.
#
# FUZZ_JOBS sets how many targets run at once (default: one per core).
# Grown corpora stay in build/fuzz/corpus/<target> and are where the next run
# starts, beside the generated seeds (build/fuzz/seeds/<target>) and the
# hand-made ones (tests/fuzz/seeds/<target>); tests/fuzz/dict/<target>.dict
# is the target's dictionary. Exits non-zero when any target found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=$((15 * 60))
case "${1:-}" in
  --seconds) seconds=$2; shift 2 ;;
  "") ;;
  *) seconds=$(($1 * 60)); shift ;;
esac
only=("$@")
jobs=${FUZZ_JOBS:-$(nproc)}
# libFuzzer's own limit (1,200 s) is longer than a whole run.
timeout=${FUZZ_TIMEOUT:-5}

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRIX_FUZZ=ON -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)" >/dev/null

out="$root/build/fuzz"
mkdir -p "$out/logs"

run_one() {
  local name=$1 seconds=$2 out=$3 root=$4 timeout=$5
  local corpus="$out/corpus/$name" findings="$out/findings/$name"
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  local seeds=()
  for dir in "$out/seeds/$name" "$root/tests/fuzz/seeds/$name"; do
    [ -d "$dir" ] && seeds+=("$dir")
  done
  local dict=()
  [ -f "$root/tests/fuzz/dict/$name.dict" ] && dict=("-dict=$root/tests/fuzz/dict/$name.dict")
  # Every sanitizer report stops the run with its input kept: the targets
  # are built not to recover, and the options say so again at run time.
  (cd "$out" && SDL_AUDIODRIVER=dummy KESTRIX_HEADLESS=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=halt_on_error=1 \
    exec "$out/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout="$timeout" -print_final_stats=1 \
    -artifact_prefix="$findings/" "${dict[@]}" "$corpus" "${seeds[@]}" \
    >"$out/logs/$name.log" 2>&1) &
  local pid=$!
  # Told to stop, the target is ended first (libFuzzer prints its final
  # statistics on SIGTERM), so that its folder is removed after it.
  trap 'kill -TERM "$pid" 2>/dev/null || true' TERM INT HUP
  # A trapped signal cuts a wait short while the target still runs.
  wait "$pid" || true
  while kill -0 "$pid" 2>/dev/null; do wait "$pid" || true; done
  # A run that ends in a sanitizer report, a time-out or a signal skips the
  # target's exit handlers, and with them the removal of its scratch folder.
  rm -rf "/dev/shm/kestrix-fuzz-$pid" "/tmp/kestrix-fuzz-$pid"
}
names=()
for source in tests/fuzz/*.cpp; do names+=("$(basename "$source" .cpp)"); done
if [ ${#only[@]} -gt 0 ]; then
  for name in "${only[@]}"; do
    [ -f "tests/fuzz/$name.cpp" ] || { echo "no fuzz target named $name" >&2; exit 2; }
  done
  names=("${only[@]}")
fi
echo "== fuzzing ${#names[@]} targets for ${seconds}s each, $jobs at a time, ${timeout}s an input at most"

# The runs are this shell's own children, so that a signal to it reaches
# every one of them and it can wait for their folders to be removed.
stopped=0
stop() {
  stopped=$1
  local running
  running=$(jobs -pr)
  [ -z "$running" ] || kill -TERM $running 2>/dev/null || true
}
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP
for name in "${names[@]}"; do
  while [ "$stopped" = 0 ] && [ "$(jobs -pr | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  [ "$stopped" = 0 ] || break
  run_one "$name" "$seconds" "$out" "$root" "$timeout" &
done
until wait; do :; done
trap - INT TERM HUP
if [ "$stopped" != 0 ]; then
  echo "fuzzing stopped by a signal" >&2
  exit "$stopped"
fi

# The last value of a statistic in a log; empty when the run never printed
# it (a target that fails on a seed stops before its coverage line).
last_stat() {
  grep -o "$1[[:space:]]*[0-9][0-9]*" "$2" | awk '{print $NF}' | tail -1 || true
}

found=0
printf '%-16s %12s %10s %8s %8s %9s\n' target runs runs/s edges features findings
for name in "${names[@]}"; do
  log="$out/logs/$name.log"
  runs=$(last_stat 'stat::number_of_executed_units:' "$log")
  rate=$(last_stat 'stat::average_exec_per_sec:' "$log")
  edges=$(last_stat 'cov:' "$log")
  features=$(last_stat 'ft:' "$log")
  findings=$(find "$out/findings/$name" -type f | wc -l)
  # A sanitizer report that left no input behind still counts.
  reports=$(grep -c 'SUMMARY: [A-Za-z]*Sanitizer' "$log" || true)
  [ "$reports" -gt "$findings" ] && findings=$reports
  if [ -z "$runs" ]; then
    findings=$((findings > 0 ? findings : 1))  # the run ended without its final statistics
  fi
  [ "$findings" -gt 0 ] && found=1
  printf '%-16s %12s %10s %8s %8s %9s\n' "$name" "${runs:--}" "${rate:--}" "${edges:--}" "${features:--}" "$findings"
done
if [ "$found" != 0 ]; then
  echo "fuzzing found inputs that fail: see build/fuzz/findings/ and build/fuzz/logs/"
  exit 1
fi

#!/usr/bin/env bash
# Runs every libFuzzer target for a while, several at once, and prints one
# line per target: runs, runs per second, coverage (edges and features) and
# findings (crash, leak and time-out inputs kept under build/fuzz/findings/;
# every sanitizer report, UBSan's among them, ends its run as a crash).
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
# Time-outs are judged in processor time, on each input run alone, so that
# the verdict does not depend on how busy the machine is. While the targets
# share the machine, an input that runs FUZZ_TIMEOUT seconds on the clock
# (5 by default) is kept aside, and one still running after
# FUZZ_WALL_TIMEOUT seconds (24 times FUZZ_TIMEOUT by default; libFuzzer
# looks every FUZZ_WALL_TIMEOUT/2 + 1 seconds) ends its target's run. Once
# every target has stopped, each input kept aside is run again by its target
# alone, and it is a finding only when it takes FUZZ_TIMEOUT seconds of
# processor time or more there (beyond what the target takes to start), does
# not end within 5 times FUZZ_WALL_TIMEOUT seconds, or fails. The others are moved to
# build/fuzz/slow/<target>/ and named below the table.
#
# tests/fuzz/<target>.options holds extra libFuzzer flags for that target,
# one "-flag=value" a line (blank lines and lines starting with # are
# skipped), for example -max_len=1048576; they are passed to its fuzzing run
# and to the runs that check its slow inputs. The flags this script sets
# (time-outs, run length, findings folder, process model, leak checks) and
# those its verdict reads (exit codes, final statistics, progress lines, the
# output kept open, the arguments taken) are refused there.
#
# FUZZ_JOBS sets how many targets run at once (default: one per core).
# Grown corpora stay in build/fuzz/corpus/<target> and are where the next run
# starts, beside the generated seeds (build/fuzz/seeds/<target>) and the
# hand-made ones (tests/fuzz/seeds/<target>); tests/fuzz/dict/<target>.dict
# is the target's dictionary. Exits non-zero when any target found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

usage() {
  cat >&2 <<'EOF'
usage: bash tools/fuzz.sh [minutes] [target...]
       bash tools/fuzz.sh --seconds N [target...]
minutes and N are whole numbers above 0; without target names every target runs
EOF
  exit 2
}
# A whole number above 0 that the shell's arithmetic holds.
positive() { [[ $1 =~ ^[0-9]{1,7}$ ]] && [ "$((10#$1))" -gt 0 ]; }

seconds=$((15 * 60))
if [ $# -gt 0 ]; then
  case $1 in
    --seconds)
      { [ $# -ge 2 ] && positive "$2"; } || usage
      seconds=$((10#$2)); shift 2 ;;
    -*) usage ;;
    [0-9]*)
      positive "$1" || usage
      seconds=$((10#$1 * 60)); shift ;;
  esac
fi
for name in "$@"; do
  case $name in -*|[0-9]*) usage ;; esac
done
only=("$@")
for variable in FUZZ_JOBS FUZZ_TIMEOUT FUZZ_WALL_TIMEOUT; do
  if [ -n "${!variable:-}" ] && ! positive "${!variable}"; then
    echo "$variable must be a whole number above 0, not '${!variable}'" >&2
    exit 2
  fi
done
jobs=$((10#${FUZZ_JOBS:-$(nproc)}))
timeout=$((10#${FUZZ_TIMEOUT:-5}))
wall=$((10#${FUZZ_WALL_TIMEOUT:-$((24 * timeout))}))

names=()
for source in tests/fuzz/*.cpp; do names+=("$(basename "$source" .cpp)"); done
if [ ${#only[@]} -gt 0 ]; then
  for name in "${only[@]}"; do
    [ -f "tests/fuzz/$name.cpp" ] || { echo "no fuzz target named $name" >&2; usage; }
  done
  names=("${only[@]}")
fi

# The target's extra flags from tests/fuzz/<target>.options, into opts.
read_options() {
  local file="tests/fuzz/$1.options" line number=0 flag
  opts=()
  [ -f "$root/$file" ] || return 0
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    line=${line%$'\r'}
    line=${line#"${line%%[![:space:]]*}"}
    line=${line%"${line##*[![:space:]]}"}
    case $line in "" | "#"*) continue ;; esac
    if ! [[ $line =~ ^-([a-z_]+)=[^[:space:]]*$ ]]; then
      echo "$file:$number: '$line' is not a libFuzzer flag (-flag=value)" >&2
      return 2
    fi
    flag=${BASH_REMATCH[1]}
    case $flag in
      timeout | max_total_time | report_slow_units | artifact_prefix | exact_artifact_path | \
        runs | jobs | workers | fork | merge | minimize_crash | cleanse_crash | detect_leaks)
        echo "$file:$number: -$flag is set by tools/fuzz.sh" >&2
        return 2 ;;
      # The verdict reads these: the exit codes of the checks, the final
      # statistics and progress lines in the log, the log itself, and every
      # argument after the options (the corpus, the input checked).
      error_exitcode | timeout_exitcode | print_final_stats | verbosity | close_fd_mask | ignore_remaining_args)
        echo "$file:$number: tools/fuzz.sh's verdict depends on -$flag" >&2
        return 2 ;;
    esac
    opts+=("$line")
  done <"$root/$file"
}
for name in "${names[@]}"; do read_options "$name" || exit 2; done

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRIX_FUZZ=ON -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)" >/dev/null

out="$root/build/fuzz"
mkdir -p "$out/logs"
# Every sanitizer report stops the run with its input kept: the targets are
# built not to recover, and the options say so again at run time.
export SDL_AUDIODRIVER=dummy KESTRIX_HEADLESS=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=halt_on_error=1

# Whether process $1 is still a child of this shell: a number the system
# gave to another process after the run had ended is not.
is_child() {
  local stat parent
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  read -r _ parent _ <<<"$stat"
  [ "$parent" = "$BASHPID" ]
}
# Runs one target, its output to a log, and waits for it: run_target log
# cpu-seconds command... (an empty cpu-seconds sets no processor limit). It
# is called in a background subshell, whose trap it sets before it starts
# the target, so a signal can never leave the target behind: one that comes
# before the start skips it, one that comes after ends the target, first
# with SIGTERM (libFuzzer prints its statistics), again every 0.3 seconds
# in case one fell before the target's own handlers were in place, and with
# SIGKILL after ten seconds. Every ending removes the target's scratch folder (a run
# that ends in a report, a time-out or a signal skips its exit handlers).
# Leaves the target's exit status in target_status, 143 when it was stopped.
target_pid=
target_stopping=0
target_status=0
run_target() {
  local log=$1 cpu=$2
  shift 2
  target_pid=
  target_status=143
  [ "$target_stopping" = 0 ] || return 0
  (
    [ -z "$cpu" ] || ulimit -S -t "$cpu"
    exec "$@"
  ) >"$log" 2>&1 &
  target_pid=$!
  local pid=$target_pid polls=0
  target_status=0
  while is_child "$pid"; do
    if [ "$target_stopping" = 0 ]; then
      # A trapped signal cuts the wait short while the target still runs.
      if wait "$pid"; then target_status=0; else target_status=$?; fi
      continue
    fi
    if [ "$polls" -ge 100 ]; then
      kill -KILL "$pid" 2>/dev/null || true
    elif [ $((polls % 3)) = 0 ]; then
      kill -TERM "$pid" 2>/dev/null || true
    fi
    polls=$((polls + 1))
    sleep 0.1 || true
  done
  if [ "$target_stopping" != 0 ]; then
    wait "$pid" 2>/dev/null || true
    target_status=143
  fi
  rm -rf "/dev/shm/kestrix-fuzz-$pid" "/tmp/kestrix-fuzz-$pid"
  target_pid=
}
stop_target() {
  target_stopping=1
  [ -z "$target_pid" ] || kill -TERM "$target_pid" 2>/dev/null || true
}

run_one() {
  trap stop_target TERM INT HUP
  local name=$1
  local corpus="$out/corpus/$name" findings="$out/findings/$name"
  rm -rf "$findings" "$out/slow/$name" "$out/logs/$name.check.log"
  mkdir -p "$corpus" "$findings"
  local seeds=()
  for dir in "$out/seeds/$name" "$root/tests/fuzz/seeds/$name"; do
    [ -d "$dir" ] && seeds+=("$dir")
  done
  local dict=()
  [ -f "$root/tests/fuzz/dict/$name.dict" ] && dict=("-dict=$root/tests/fuzz/dict/$name.dict")
  read_options "$name"
  cd "$out"
  run_target "$out/logs/$name.log" "" "$out/tests/fuzz/fuzz_$name" \
    -max_total_time="$seconds" -timeout="$wall" -report_slow_units="$timeout" -print_final_stats=1 \
    -artifact_prefix="$findings/" "${opts[@]}" "${dict[@]}" "$corpus" "${seeds[@]}"
}

# The processor time this shell's waited-for children have taken, in ms,
# into cpu_now (times must run in this shell, not in a substitution's).
cpu_now=0
children_cpu() {
  local file="$out/check/times.$BASHPID"
  times >"$file"
  cpu_now=$(awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; i++) { split($i, part, "m"); total += part[1] * 60 + part[2] }
    printf "%d\n", total * 1000 }' "$file")
  rm -f "$file"
}

# Runs each input the target kept aside as slow, alone, and moves those
# that are not slow there to build/fuzz/slow/<target>/; one line per input
# to build/fuzz/check/<target>.verdicts.
check_one() {
  trap stop_target TERM INT HUP
  local name=$1
  local bin="$out/tests/fuzz/fuzz_$name" scratch="$out/check/$name"
  local log="$out/logs/$name.check.log" verdicts="$out/check/$name.verdicts"
  rm -rf "$scratch" "$verdicts"
  mkdir -p "$scratch"
  : >"$log"
  read_options "$name"
  cd "$out"
  # The processor limit ends a loop; the clock limit, five times the one of
  # the shared run so that a loaded machine does not reach it, an input that
  # waits without working. libFuzzer runs an input a second time to look for
  # a leak when the first run leaves memory allocated, as a fresh process's
  # first run does: the input would be timed twice. Leaks are the shared
  # run's to find.
  local common=(-timeout="$((5 * wall))" -detect_leaks=0 -artifact_prefix="$scratch/" "${opts[@]}")
  # What starting the target and running an empty input take.
  : >"$scratch/empty"
  local before after start_ms
  children_cpu; before=$cpu_now
  run_target "$scratch/run.log" "" "$bin" "${common[@]}" "$scratch/empty"
  children_cpu; after=$cpu_now
  cat "$scratch/run.log" >>"$log"
  [ "$target_stopping" = 0 ] || return 0
  start_ms=$((after - before))
  local limit=$((timeout + (start_ms + 999) / 1000))
  local input base verdict cpu_ms
  for input in "$out/findings/$name"/timeout-* "$out/findings/$name"/slow-unit-*; do
    [ -f "$input" ] || continue
    base=$(basename "$input")
    # The same input kept both ways is run once.
    if [[ $base == slow-unit-* ]] && [ -f "$out/findings/$name/timeout-${base#slow-unit-}" ]; then
      rm -f "$input"
      continue
    fi
    echo "== $base, alone, at most ${limit}s of processor time" >>"$log"
    children_cpu; before=$cpu_now
    run_target "$scratch/run.log" "$limit" "$bin" "${common[@]}" "$input"
    children_cpu; after=$cpu_now
    cat "$scratch/run.log" >>"$log"
    [ "$target_stopping" = 0 ] || return 0
    cpu_ms=$((after - before - start_ms))
    [ "$cpu_ms" -ge 0 ] || cpu_ms=0
    case $target_status in
      0) if [ "$cpu_ms" -ge $((timeout * 1000)) ]; then verdict=slow; else verdict=fast; fi ;;
      152) verdict=slow ;;  # SIGXCPU: over the processor limit
      70) verdict=hang ;;   # libFuzzer's clock limit
      *) verdict=fails ;;
    esac
    if [ "$verdict" = fast ]; then
      mkdir -p "$out/slow/$name"
      mv "$input" "$out/slow/$name/"
    fi
    printf '%s %s %d.%03d\n' "$base" "$verdict" $((cpu_ms / 1000)) $((cpu_ms % 1000)) >>"$verdicts"
  done
  rm -rf "$scratch"
}

# The runs are this shell's own children, so that a signal to it reaches
# every one of them and it can wait for their folders to be removed. A
# signal that reaches a run just as it starts, before its trap is set, can
# be lost, so a stopped script signals its runs again until they are gone.
# The script keeps their process ids itself and looks for them in /proc
# (the shell's own list of jobs was once seen to keep a run that had ended).
stopped=0
run_pids=()
live_runs() {
  local pid alive=()
  for pid in ${run_pids[@]+"${run_pids[@]}"}; do
    if is_child "$pid"; then alive+=("$pid"); fi
  done
  run_pids=(${alive[@]+"${alive[@]}"})
}
signal_runs() {
  live_runs
  [ ${#run_pids[@]} = 0 ] || kill -TERM "${run_pids[@]}" 2>/dev/null || true
}
stop() {
  stopped=$1
  signal_runs
}
# Waits until fewer than $1 runs are going, or until none is when stopped.
wait_runs() {
  local polls=0
  while live_runs; [ ${#run_pids[@]} -ge "$1" ] || { [ "$stopped" != 0 ] && [ ${#run_pids[@]} -gt 0 ]; }; do
    if [ "$stopped" = 0 ]; then
      sleep 0.2 || true
      continue
    fi
    [ $((polls % 3)) != 2 ] || signal_runs
    polls=$((polls + 1))
    sleep 0.1 || true
  done
}
stopped_exit() {
  [ "$stopped" != 0 ] || return 0
  wait_runs 1
  trap - INT TERM HUP
  rm -rf "$out/check"
  echo "fuzzing stopped by a signal" >&2
  exit "$stopped"
}
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP

echo "== fuzzing ${#names[@]} targets for ${seconds}s each, $jobs at a time," \
  "${timeout}s of processor time an input at most (${wall}s on the clock)"
for name in "${names[@]}"; do
  wait_runs "$jobs"
  [ "$stopped" = 0 ] || break
  run_one "$name" &
  run_pids+=("$!")
done
wait_runs 1
stopped_exit

# The inputs kept aside as slow, each run alone: no other target runs.
rm -rf "$out/check"
mkdir -p "$out/check"
for name in "${names[@]}"; do
  [ "$stopped" = 0 ] || break
  compgen -G "$out/findings/$name/timeout-*" >/dev/null ||
    compgen -G "$out/findings/$name/slow-unit-*" >/dev/null || continue
  echo "== checking $name's slow inputs alone"
  check_one "$name" &
  run_pids+=("$!")
  wait_runs 1
done
stopped_exit
trap - INT TERM HUP

# The last value of a statistic in a log; empty when the run never printed
# it (a target that fails on a seed stops before its coverage line).
last_stat() {
  grep -o "$1[[:space:]]*[0-9][0-9]*" "$2" | awk '{print $NF}' | tail -1 || true
}

found=0
notes=()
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
  if [ -f "$out/check/$name.verdicts" ]; then
    while read -r input verdict cpu; do
      case $verdict in
        fast) notes+=("$name: $input, slow beside the other targets, took ${cpu}s of processor time alone (limit ${timeout}s): not a finding (kept in build/fuzz/slow/$name/)") ;;
        slow) notes+=("$name: $input took ${cpu}s of processor time alone (limit ${timeout}s): a finding") ;;
        hang) notes+=("$name: $input still ran after $((5 * wall))s on the clock alone: a finding") ;;
        fails) notes+=("$name: $input fails alone: a finding (build/fuzz/logs/$name.check.log)") ;;
      esac
    done <"$out/check/$name.verdicts"
  fi
done
for note in "${notes[@]}"; do echo "$note"; done
if [ "$found" != 0 ]; then
  echo "fuzzing found inputs that fail: see build/fuzz/findings/ and build/fuzz/logs/"
  exit 1
fi

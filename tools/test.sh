#!/usr/bin/env bash
# Builds and runs every test: the unit tests under ASan+UBSan (under a virtual
# X server, for the window and drawing tests), the thread tests under
# ThreadSanitizer, and a short run of each fuzz target.
# FUZZ_SECONDS sets the length of each fuzz run (default 30; 0 skips them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
jobs=$(nproc)
export KESTRIX_REQUIRE_TOOLS=1

echo "== library layering"
bash tools/check-layers.sh

echo "== unit tests (ASan+UBSan)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIX_SANITIZE=ON -DKESTRIX_BENCH=OFF
cmake --build build/asan -j "$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

echo "== thread tests (ThreadSanitizer)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIX_TSAN=ON -DKESTRIX_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target tests_core
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L core \
  -R '(Mutex|Semaphore|Thread|Timer)'

seconds=${FUZZ_SECONDS:-30}
if [ "$seconds" != 0 ] && ls tests/fuzz/*.cpp >/dev/null 2>&1; then
  echo "== fuzz targets (${seconds}s each)"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRIX_FUZZ=ON -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF
  cmake --build build/fuzz -j "$jobs"
  for fuzzer in build/fuzz/tests/fuzz/fuzz_*; do
    name=$(basename "$fuzzer" | sed 's/^fuzz_//')
    corpus="build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "tests/fuzz/seeds/$name" ] && seeds=("tests/fuzz/seeds/$name")
    echo "-- $name"
    (cd build/fuzz && SDL_AUDIODRIVER=dummy KESTRIX_HEADLESS=1 \
      "$root/$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$root/$corpus" "${seeds[@]/#/$root/}" 2>&1 | tail -n 3)
  done
fi
echo "== all tests passed"

#!/usr/bin/env bash
# Builds and runs every test: the unit tests under ASan+UBSan (under a virtual
# X server, for the window and drawing tests), the thread tests under
# ThreadSanitizer, and a short run of each fuzz target.
# FUZZ_SECONDS sets the length of each fuzz run (default 30; 0 skips them);
# the runs share the cores, and an input slow beside them is a finding only
# when it is still slow run again alone, in processor time (tools/fuzz.sh).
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
cmake --build build/tsan -j "$jobs" --target tests_core tests_audio tests_render
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L core \
  -R '(Mutex|Semaphore|Thread|Timer)'
# The audio-stream thread and the model-streaming thread.
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L '^(audio|render)$' \
  -R '^(StreamedSampleTest|StreamTest)\.'

seconds=${FUZZ_SECONDS:-30}
if [ "$seconds" != 0 ] && ls tests/fuzz/*.cpp >/dev/null 2>&1; then
  bash tools/fuzz.sh --seconds "$seconds"
fi
echo "== all tests passed"

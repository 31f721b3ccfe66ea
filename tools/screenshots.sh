#!/usr/bin/env bash
# Updates the screenshots in docs/screens/: the first level of every theme
# and the game's screens, drawn by the game over the generated data tree
# under a virtual X server and written as PNGs at the game's own size.
#   bash tools/screenshots.sh [build folder, default build/asan]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/asan}"
cmake --build "$build" --target tests_content_gl kestrix_data
mkdir -p docs/screens
# One game per process: each test runs on its own.
for test in 'ThemeLookGL.*' 'ScreenShotsGL.*'; do
    KESTRIX_SCREENSHOTS="$PWD/docs/screens" xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$build/tests/tests_content_gl" --gtest_filter="$test"
done
ls -l docs/screens

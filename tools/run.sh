#!/usr/bin/env bash
# Builds the program (optimised) and starts it from the installation folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF
cmake --build build/release -j "$(nproc)" --target kestrix
exec "$root/build/release/kestrix" "$@"

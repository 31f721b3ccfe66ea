#!/usr/bin/env bash
# Builds the program (optimised) and starts it from the installation folder:
# the repository root, which holds the installation's KESTRIX.INI (copied to
# the per-user folder on the first start).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF
cmake --build build/release -j "$(nproc)" --target kestrix
exec "$root/build/release/kestrix" "$@"

#!/usr/bin/env bash
# Builds the program (optimised) and the generated data tree, and starts the
# program in that tree (build/release/data), its installation folder: the
# game's files and the installation's KESTRIX.INI (copied to the per-user
# folder on the first start).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF
cmake --build build/release -j "$(nproc)" --target kestrix kestrix_data
cd "$root/build/release/data"
exec "$root/build/release/kestrix" "$@"

#!/usr/bin/env bash
# Configures and builds QUILMAR: everything, or only the targets named after the folder (the
# program alone, for example). The developer build keeps debug information and builds the
# benchmarks, in build/; QUILMAR_LEAN=1 (set by CI) builds without them, as unity batches, in
# build-lean/. Each build states every option, so a cache that another kind of build left in
# its folder never decides what this one builds.
#   $1  build folder (default: build/, or build-lean/ with QUILMAR_LEAN=1)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${QUILMAR_LEAN:-0}" = 1 ]; then
  build=${1:-$root/build-lean}
  options=(-DQUILMAR_LEAN=ON -DQUILMAR_UNITY=ON -DQUILMAR_BENCH=OFF -DCMAKE_BUILD_TYPE=Release)
else
  build=${1:-$root/build}
  options=(-DQUILMAR_LEAN=OFF -DQUILMAR_UNITY=OFF -DQUILMAR_BENCH=ON
           -DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
shift || true
options+=(-DQUILMAR_TESTS=ON -DQUILMAR_FUZZ=OFF -DQUILMAR_ASAN=OFF)
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$build" -G Ninja "${options[@]}"
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"

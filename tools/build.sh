#!/usr/bin/env bash
# Configures and builds QUILMAR in build/ (or the folder given as $1): everything, or only the
# targets named after the folder (the program alone, for example). The developer build keeps
# debug information; QUILMAR_LEAN=1 (set by CI) builds without it and without the benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
jobs=$(nproc 2>/dev/null || echo 2)
if [ "${QUILMAR_LEAN:-0}" = 1 ]; then
  cmake -S "$root" -B "$build" -G Ninja -DQUILMAR_LEAN=ON
else
  cmake -S "$root" -B "$build" -G Ninja -DQUILMAR_LEAN=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"

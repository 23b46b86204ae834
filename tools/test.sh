#!/usr/bin/env bash
# Sets up a fresh machine, builds QUILMAR and runs every test, then the fuzz targets for a few
# seconds each. The developer build goes to build/ and its fuzz build to build-fuzz/, the lean
# one (QUILMAR_LEAN=1, as CI runs it) to build-lean/ and build-fuzz-lean/: the two can run at
# the same time in one clone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${QUILMAR_LEAN:-0}" = 1 ]; then
  build=$root/build-lean
  export QUILMAR_FUZZ_BUILD=${QUILMAR_FUZZ_BUILD:-$root/build-fuzz-lean}
else
  build=$root/build
fi
bash "$root/tools/deps.sh"
bash "$root/tools/build.sh" "$build"
jobs=$(nproc 2>/dev/null || echo 2)
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs"
if [ -x "$root/tools/fuzz.sh" ]; then
  bash "$root/tools/fuzz.sh"
fi

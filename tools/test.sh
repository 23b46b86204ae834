#!/usr/bin/env bash
# Sets up a fresh machine, builds QUILMAR and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"
bash "$root/tools/build.sh"
jobs=$(nproc 2>/dev/null || echo 2)
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs"
if [ -x "$root/tools/fuzz.sh" ]; then
  bash "$root/tools/fuzz.sh"
fi

#!/usr/bin/env bash
# Sets up a fresh machine, builds QUILMAR and starts it on its default data folder.
# The data folder is the program's working folder: it holds the running year's tables,
# CONFIG.MEM, the guide/ folder, TRACK and the closed years' folders.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"
bash "$root/tools/build.sh"
data=${QUILMAR_DATA:-$HOME/QUILMAR}
mkdir -p "$data"
cd "$data"
exec "$root/build/app/quilmar" "$@"

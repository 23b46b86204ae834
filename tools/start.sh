#!/usr/bin/env bash
# Sets up a fresh machine, builds QUILMAR and starts it on its default data folder.
# The data folder is the program's working folder: it holds the running year's tables,
# CONFIG.MEM, the guide/ folder, TRACK and the closed years' folders.
# Only the program and the tools its messages send the user to are built; the tests and the
# benchmarks are left to tools/test.sh, so the first start does not wait for them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"
if [ ! -x "$root/build/app/quilmar" ]; then
  echo "Prima compilazione di QUILMAR: circa sette minuti con otto processori," \
    "un quarto d'ora con quattro (l'avanzamento è qui sotto)."
fi
# The developer build in build/, whatever the environment or an earlier lean build asked for.
QUILMAR_LEAN=0 bash "$root/tools/build.sh" "$root/build" quilmar quilmar-chiavi quilmar-table
data=${QUILMAR_DATA:-$HOME/QUILMAR}
mkdir -p "$data"
cd "$data"
exec "$root/build/app/quilmar" "$@"

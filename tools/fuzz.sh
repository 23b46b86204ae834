#!/usr/bin/env bash
# Builds the libFuzzer targets of the table engine (fuzz/fuzz_*.cpp) with clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer, in their own build folder, and runs each
# for a few seconds starting from the seeds in fuzz/corpus/. Skips when clang or its fuzzer
# runtime is missing. A crash stops the script with the failing input saved by libFuzzer.
#   QUILMAR_FUZZ_SECONDS  seconds per target (default 10)
#   QUILMAR_FUZZ_BUILD    build folder (default build-fuzz beside the sources)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILMAR_FUZZ_BUILD:-$root/build-fuzz}
seconds=${QUILMAR_FUZZ_SECONDS:-10}
jobs=$(nproc 2>/dev/null || echo 2)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ non disponibile, fuzzing saltato"
  exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  > "$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
    >/dev/null 2>&1; then
  echo "fuzz: runtime di libFuzzer non disponibile, fuzzing saltato"
  exit 0
fi

# The project is C++ only: no C compiler is named, or the configure warns it went unused.
cmake -S "$root" -B "$build" -G Ninja -DQUILMAR_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILMAR_LEAN=OFF -DQUILMAR_UNITY=OFF -DQUILMAR_ASAN=OFF \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs"

status=0
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus" "$build/crashes"
  dirs=("$corpus")
  seeds="$root/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && dirs+=("$seeds")
  echo "fuzz: $name per $seconds secondi"
  if ! (cd "$build/crashes" && "$exe" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 "${dirs[@]}"); then
    echo "fuzz: $name ha trovato un errore (input in $build/crashes)"
    status=1
  fi
done
exit $status

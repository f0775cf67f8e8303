#!/usr/bin/env bash
# The suite's main job: installs what is missing, builds every library, program and tool, makes and shows a
# demonstration recording, and runs the benchmarks of the hot paths built so far.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=${SUITE_BUILD_DIR:-$PWD/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
echo "== sigtool: a synthetic recording, made and shown"
demo=$(mktemp -d)
"$build/bin/sigtool" create "$demo/demo.sig" --channels 8 --rate 256 --seconds 30
"$build/bin/sigtool" show "$demo/demo.sig" --records 0:1
rm -rf "$demo"
for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done

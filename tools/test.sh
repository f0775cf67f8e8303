#!/usr/bin/env bash
# Runs the suite's tests: installs what is missing, configures, builds, runs every test with CTest, then
# runs each fuzz target for a short, fixed time.
#   tools/test.sh            everything
#   SUITE_FUZZ_SECONDS=0     skips the fuzz runs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

tools/install-deps.sh

jobs=$(nproc)
build=${SUITE_BUILD_DIR:-$root/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

# Windows and drawing run on Qt's offscreen platform; the German locale checks that nothing formats or
# parses numbers with a decimal comma behind the suite's back.
export QT_QPA_PLATFORM=offscreen
export LC_ALL=de_DE.UTF-8
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300

fuzz_seconds=${SUITE_FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" != 0 ]; then
  fuzz_build=$root/build-fuzz
  CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DSUITE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$fuzz_build" -j "$jobs"
  for target in "$fuzz_build"/fuzz/*_fuzzer; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=$fuzz_build/corpus/$name
    mkdir -p "$corpus"
    echo "fuzzing $name for ${fuzz_seconds}s"
    "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>"$fuzz_build/$name.log" \
      || { tail -50 "$fuzz_build/$name.log"; exit 1; }
  done
fi

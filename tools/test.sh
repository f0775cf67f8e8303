#!/usr/bin/env bash
# Runs the suite's tests: installs what is missing, configures, builds, runs every test with CTest, then
# runs each fuzz target for a short, fixed time.
#   tools/test.sh            everything
#   SUITE_SANITIZE=1         also builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
#                            and runs every test there
#   SUITE_FUZZ_SECONDS=0     skips the fuzz runs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

tools/install-deps.sh

jobs=$(nproc)
# The compiler cache serves every clone of the tree alike: paths are hashed relative to the tree and not with
# the folder the build runs in, so a fresh clone compiles only what changed.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
build=${SUITE_BUILD_DIR:-$root/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

# Windows and drawing run on Qt's offscreen platform; the German locale checks that nothing formats or
# parses numbers with a decimal comma behind the suite's back.
export QT_QPA_PLATFORM=offscreen
export LC_ALL=de_DE.UTF-8
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300

# The sanitizer build: every library, program and test (not the benchmarks) with AddressSanitizer, leak
# detection and UndefinedBehaviorSanitizer; any report fails its test. Leaks of libraries outside the suite
# are listed in tools/sanitizer/lsan.supp.
if [ "${SUITE_SANITIZE:-0}" != 0 ]; then
  sanitize_build=${SUITE_SANITIZE_BUILD_DIR:-$root/build-sanitize}
  cmake -S . -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_SANITIZE=ON \
    -DSUITE_BENCH=OFF >/dev/null
  # Programs run while building (the resource compiler, the checks) are not leak-checked there.
  ASAN_OPTIONS=detect_leaks=0 cmake --build "$sanitize_build" -j "$jobs"
  export ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=2:strict_init_order=1:abort_on_error=0
  export LSAN_OPTIONS=suppressions=$root/tools/sanitizer/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --test-dir "$sanitize_build" -j "$jobs" --output-on-failure --timeout 900
  unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
fi

fuzz_seconds=${SUITE_FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" != 0 ]; then
  fuzz_build=$root/build-fuzz
  CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DSUITE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$fuzz_build" -j "$jobs"
  # One target per core at a time, each for the same fixed time; the first failure is shown and fails the
  # command once the running targets have ended.
  fuzz_one() {
    local target=$1 name
    name=$(basename "$target")
    mkdir -p "$fuzz_build/corpus/$name"
    echo "fuzzing $name for ${fuzz_seconds}s"
    "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$fuzz_build/" "$fuzz_build/corpus/$name" \
      2>"$fuzz_build/$name.log" || { echo "$name failed:"; tail -50 "$fuzz_build/$name.log"; return 1; }
  }
  failed=0
  running=0
  for target in "$fuzz_build"/fuzz/*_fuzzer; do
    [ -x "$target" ] || continue
    if [ "$running" -ge "$jobs" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
    fuzz_one "$target" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  [ "$failed" = 0 ] || exit 1
fi

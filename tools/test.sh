#!/usr/bin/env bash
# Runs the suite's tests: installs what is missing, configures, builds, runs every test with CTest, then every
# test again on the fuzz build's instrumented libraries, then each fuzz target over its kept corpus and a fixed
# number of inputs from a fixed seed (a search for new faults is tools/fuzz.sh).
#   tools/test.sh            everything
#   SUITE_SANITIZE=0         skips the runs of the tests on the instrumented libraries (a quick local run)
#   SUITE_FUZZ=0             skips the fuzz targets' runs
# At its end (also when a step fails) it prints the wall time of each phase and the number of cores it ran
# on; `taskset -c 0,1 tools/test.sh` shows what a machine of two cores takes. Beside the wall time stands the
# processor time the phase's programs used (the database server's not counted): on a machine shared with
# other work, processor time over cores is what a quiet machine of as many cores would take at best. Then it
# prints how many GoogleTest cases each test pass ran: CTest runs a suite's cases in one process, so its
# count of tests is the number of suites (and of the other tests), not of cases.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=tools/fuzzlib.sh
. tools/fuzzlib.sh

# The phases' wall and processor times, in the order they ran (a phase that did not run is absent).
phase_names=()
phase_seconds=()
phase_cpu=()
phase_name=""
phase_start=0
phase_cpu_start=0
run_start=$SECONDS
ticks=$(getconf CLK_TCK)
# Processor seconds of every program this shell has started and waited for (user and system time of the
# finished children and their own children, from the shell's process status; read without a subshell).
children_cpu() {
  local stat
  read -r -a stat </proc/$$/stat
  echo $(((stat[15] + stat[16]) / ticks))
}
# Every phase runs with a temporary folder of its own (TMPDIR), emptied when the phase begins; whatever a
# test, a fuzz target or a build step leaves in it is listed when the phase ends and fails the command. The
# folder goes when the command ends, whatever way it ends. It lies in the system's temporary folder under a
# short name, not in the build tree: the tests' local sockets lie in their private runtime folders under it,
# and a socket's path may not exceed 107 bytes (a clone's path in front made the DDE tests fail).
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qXXXXXX")
# Open to every user, as the system's temporary folder is: some tests run programs as other users (the
# database server as postgres, the installed program as nobody) in folders under it.
chmod 1777 "$scratch"
leftovers=()
begin_phase() {
  end_phase
  phase_name=$1
  phase_start=$SECONDS
  phase_cpu_start=$(children_cpu)
  chmod -R u+rwx "$scratch"
  find "$scratch" -mindepth 1 -delete
  export TMPDIR=$scratch
}
end_phase() {
  if [ -n "$phase_name" ]; then
    phase_names+=("$phase_name")
    phase_seconds+=($((SECONDS - phase_start)))
    phase_cpu+=($(($(children_cpu) - phase_cpu_start)))
    if [ -n "$(ls -A "$scratch" 2>/dev/null)" ]; then
      leftovers+=("$phase_name")
      echo "$phase_name left temporary files in $scratch:"
      find "$scratch" -mindepth 1 -maxdepth 1 -exec du -sh {} + 2>/dev/null | head -40 || true
    fi
    phase_name=""
  fi
}
report_phases() {
  local status=$run_status failed=$phase_name i
  end_phase
  echo
  echo "test command: $(nproc) cores (wall time, processor time)"
  for i in "${!phase_names[@]}"; do
    printf '  %-22s %4d:%02d %6d:%02d%s\n' "${phase_names[$i]}" $((phase_seconds[i] / 60)) \
      $((phase_seconds[i] % 60)) $((phase_cpu[i] / 60)) $((phase_cpu[i] % 60)) \
      "$([ "${phase_names[$i]}" = "$failed" ] && [ "$status" != 0 ] && echo "  (failed)")"
  done
  printf '  %-22s %4d:%02d %6d:%02d\n' "whole" $(((SECONDS - run_start) / 60)) $(((SECONDS - run_start) % 60)) \
    $(($(children_cpu) / 60)) $(($(children_cpu) % 60))
}
# Fails the command (after the reports) when a phase left temporary files; removes the temporary folder.
check_leftovers() {
  local status=$run_status
  rm -rf "$scratch"
  if [ "${#leftovers[@]}" -gt 0 ]; then
    echo "temporary files left behind by: ${leftovers[*]}"
    exit 1
  fi
  exit "$status"
}
# The test passes that ran, as "name|build folder". Every GoogleTest program of the build writes its report
# of each CTest test to <build>/test-results/ (cmake/Suite.cmake); a pass empties it first.
test_passes=()
begin_tests() {
  rm -rf "$2/test-results"
  test_passes+=("$1|$2")
}
# The cases a pass ran, from its reports: "<run> (<skipped> skipped, <failed> failed)".
count_cases() {
  local cases run skipped failed
  cases=$(find "$1/test-results" -name '*.xml' -exec grep -ho '<testcase [^>]*>\|<failure ' {} + 2>/dev/null || true)
  run=$(grep -c 'status="run"' <<<"$cases" || true)
  skipped=$(grep -c 'result="skipped"' <<<"$cases" || true)
  failed=$(grep -c '<failure ' <<<"$cases" || true)
  echo "$run ($skipped skipped, $failed failures)"
}
# Whether a test log's failed tests all failed by a crash of LeakSanitizer's tracer alone: as many failed tests
# as such crashes, and no failed case, sanitizer report, time-out or exception among them.
only_tracer_crashes() {
  local failed crashes
  failed=$(grep -c '[*][*][*]Failed\|[*][*][*]Exception\|[*][*][*]Timeout\|[*][*][*]Not Run' "$1" || true)
  crashes=$(grep -c 'LeakSanitizer has encountered a fatal error' "$1" || true)
  [ "$failed" -gt 0 ] && [ "$failed" = "$crashes" ] &&
    ! grep -q '\[  FAILED  \]\|ERROR: AddressSanitizer\|ERROR: LeakSanitizer: detected\|runtime error:\|SUMMARY: ' "$1"
}
report_cases() {
  local pass
  [ "${#test_passes[@]}" -gt 0 ] || return 0
  echo "GoogleTest cases run (from <build>/test-results/):"
  for pass in "${test_passes[@]}"; do
    printf '  %-22s %s\n' "${pass%%|*}" "$(count_cases "${pass#*|}")"
  done
}
run_status=0
trap 'run_status=$?; report_phases; report_cases; check_leftovers' EXIT

begin_phase dependencies
tools/install-deps.sh

jobs=$(nproc)
# The compiler cache serves every clone of the tree alike: paths are hashed relative to the tree and not with
# the folder the build runs in, so a fresh clone compiles only what changed.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
build=${SUITE_BUILD_DIR:-$root/build}
begin_phase "configure and build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

# Windows and drawing run on Qt's offscreen platform; the German locale checks that nothing formats or
# parses numbers with a decimal comma behind the suite's back.
export QT_QPA_PLATFORM=offscreen
export LC_ALL=de_DE.UTF-8
begin_phase "plain tests"
begin_tests "plain tests" "$build"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300

# The fuzz build (clang) compiles every library with AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer's coverage. For the sanitizer run (on unless SUITE_SANITIZE=0) it builds every test, stand-in and program the tests start
# there too (not the benchmarks), and CTest runs them all with leak detection and the one-definition check
# on; any report fails its test. Leaks of libraries outside the suite are listed in tools/sanitizer/lsan.supp.
sanitize=${SUITE_SANITIZE:-1}
fuzz=${SUITE_FUZZ:-1}
fuzz_build=$root/build-fuzz
if [ "$sanitize" != 0 ] || [ "$fuzz" != 0 ]; then
  begin_phase "sanitizer build"
  sanitize_tests=OFF
  [ "$sanitize" = 0 ] || sanitize_tests=ON
  CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_FUZZ=ON \
    -DSUITE_SANITIZE=$sanitize_tests >/dev/null
  # Programs run while building (the resource compiler, the listing of the tests) are not leak-checked there.
  ASAN_OPTIONS=detect_leaks=0 cmake --build "$fuzz_build" -j "$jobs"
fi
if [ "$sanitize" != 0 ]; then
  # Stacks are not symbolized in this run: matching the leak list against a stack would otherwise start the
  # symbolizer in every process that ends with a listed leak of an outside library (most windowed tests; about
  # 0.6 s of processor time each). The list names those libraries by module, which needs no symbols. Tests
  # that fail run once more with symbolized stacks, so their reports name functions and lines.
  # The run keeps 10 frames of each allocation's stack, not 30: unwinding and storing the longer stacks cost
  # the windowed tests up to a tenth of their processor time, and each library of the leak list allocates
  # within the first frames (the same leaks matched as with 30). The failed tests' second run keeps the full
  # stacks.
  sanitizer_options=detect_leaks=1:detect_odr_violation=2:strict_init_order=1:abort_on_error=0
  export ASAN_OPTIONS=$sanitizer_options:symbolize=0:malloc_context_size=10
  export LSAN_OPTIONS=suppressions=$root/tools/sanitizer/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  begin_phase "sanitizer tests"
  begin_tests "sanitizer tests" "$fuzz_build"
  sanitizer_log=$fuzz_build/sanitizer-tests.log
  if ! ctest --test-dir "$fuzz_build" -j "$jobs" --output-on-failure --timeout 900 2>&1 | tee "$sanitizer_log"; then
    echo "Running the failed tests again with symbolized reports:"
    # LeakSanitizer's own tracer can crash while it scans a process's threads at its end ("Tracer caught signal
    # 11"): that reports nothing of the suite. A pass whose every failed test failed only so, with no failed
    # case and no sanitizer report in its output, and whose failed tests then pass, passes. The crash comes
    # again in the same test now and then (the leak checker of this compiler keeps a stale record of a
    # thread's dynamic TLS once the C library has grown its table of a thread's TLS blocks, as a process that
    # loads many media plug-ins makes it do; one test program met it in about one run of seven), so tests that
    # failed only so run again up to three times.
    tracer_only=0
    only_tracer_crashes "$sanitizer_log" && tracer_only=1
    rerun_log=$fuzz_build/sanitizer-rerun.log
    for attempt in 1 2 3; do
      rerun=0
      ASAN_OPTIONS=$sanitizer_options:symbolize=1 \
        ctest --test-dir "$fuzz_build" -j "$jobs" --output-on-failure --timeout 900 --rerun-failed 2>&1 |
        tee "$rerun_log" || rerun=1
      [ "$rerun" = 1 ] && [ "$tracer_only" = 1 ] && [ "$attempt" -lt 3 ] && only_tracer_crashes "$rerun_log" || break
      echo "Only LeakSanitizer's tracer crashed again; once more:"
    done
    if [ "$rerun" = 0 ] && [ "$tracer_only" = 1 ]; then
      echo "Accepted: the only failures were crashes of LeakSanitizer's tracer, and those tests passed again."
    else
      exit 1
    fi
  fi
  unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
fi

# The tests that compare the work pool's many threads with one and the vector kernels with the scalar code run
# once more under ThreadSanitizer (clang, build-tsan/), which finds the races the checks above cannot. Only
# their programs are built there, with the platform's for a test clock that goes while a thread reads it,
# Auxio's for the acquisition's drain thread beside the owner that starts and stops it, Videolink's for its
# threaded tests, TraceScope's for the display file's runs (the reader and the montage's parts on the pool)
# and the file-open dialog's folder scan, which a change of medium stops (or gives up, when the medium holds
# it), and LivePlot's for the trend modules' value arrays, which the calculation thread grows while the graph
# windows paint from them (one graph of every kind refreshed while its window paints among them), the
# document's background re-open of a live recording beside its calculation thread and the remote workspace
# commands that arrive during a pass, and of each program only the test sources that hold the groups
# (SUITE_TSAN_TESTS in CMakeLists.txt); each group below must name at least one test.
if [ "$sanitize" != 0 ]; then
  begin_phase ThreadSanitizer
  tsan_build=$root/build-tsan
  CXX=clang++ cmake -S . -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_TSAN=ON >/dev/null
  cmake --build "$tsan_build" -j "$jobs" --target platform_base_tests mathkit_tests wavestore_tests videolink_tests \
    tracescope_tests liveplot_tests auxio_tests
  # Reports from inside the toolkit (not built with ThreadSanitizer) are listed in tools/sanitizer/tsan.supp.
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/sanitizer/tsan.supp
  for group in '^platform\.base\.(WorkPool|ChainRun)\.' \
               '^platform\.base\.ClockTest\.AClockThatGoesWaitsForTheThreadsReadingIt$' \
               '^auxio\.Acquisition\.' \
               '^mathkit\.(SymmetricFir|ScaleSamples|ScaleSampleRuns|CombineBlocks|CombineChain)\.' \
               '^mathkit\.BiquadTest\.BlockFilteringFollowsTheSampleBySampleFilter$' \
               '^mathkit\.DigiFilterTest\.Block' \
               '^mathkit\.FftToolboxTest\.(TransformsRunOnManyThreadsAtOnce|RealFftPacksAlikeWithEveryKernel)$' \
               '^wavestore\.Formula\.(ThreadsGiveTheSameOutputBitForBit|FilterOperatorsEqualTheScalarFilters)$' \
               '^videolink\.FrameIndexQueueThreads\.' \
               '^videolink\.(BridgePipeThreads|KvIOLinkThreads|RealtimeStreamThreads)\.' \
               '^tracescope\.DspFileTest\.(ARunFormattedInPartsEqualsTheWholeMontageRecordByRecord|ARunLongerThanItsKeptOutputsEqualsTheWholeMontageRecordByRecord)$' \
               '^tracescope\.FileOpenTest\.(ChoosingAnotherMediumStopsTheRunningScan|AStopLeavesTimers|AStopGivesUpAWorker)' \
               '^liveplot\.(ModuleValueArrayThreads|GraphWindowThreads|AllModuleKindsThreads|LivePlotFollow|RemoteCommandsDuringAPass)\.'; do
    ctest --test-dir "$tsan_build" -j "$jobs" --output-on-failure --timeout 900 --no-tests=error -R "$group"
  done
  unset TSAN_OPTIONS
fi

if [ "$fuzz" != 0 ]; then
  begin_phase fuzzing
  # Every fuzz target replays its kept corpus (the seeds and every input that ever found a fault, in the tree
  # beside the target's source) and then runs the fixed number of inputs of its manifest from a fixed seed, so
  # the same tree gives the same result on every machine; searching with random seeds is tools/fuzz.sh's. One
  # target per core at a time; the first failure is shown and fails the command once the running targets have
  # ended. Each target runs in a temporary folder of its own, which goes with it (fuzz_run). Leaks are found
  # once, when the target ends (the sanitizer's check of the whole process, with the tests' list of outside
  # libraries), not after every input: libFuzzer runs an input a second time to look for a leak whenever more
  # was allocated than freed during it, also by another thread (the toolkit's), and counts that run, so the
  # inputs a target gets to would vary from run to run. The search (tools/fuzz.sh) checks every input.
  fuzz_surroundings "$fuzz_build" "$root"
  counts=$fuzz_build/fuzz-counts
  rm -rf "$counts" "$fuzz_build/artifacts/replay"
  mkdir -p "$counts" "$fuzz_build/artifacts/replay"
  fuzz_one() {
    local target=$1 name log inputs
    name=$(basename "$target")
    log=$fuzz_build/$name.log
    mkdir "$scratch/$name.new"
    if ! fuzz_run "$target" "$scratch" "$log" -runs="$(fuzz_manifest "$target" runs)" -seed=1 -detect_leaks=0 \
        -artifact_prefix="$fuzz_build/artifacts/replay/$name-" "$scratch/$name.new" "$(fuzz_manifest "$target" corpus)"; then
      rm -rf "$scratch/$name.new"
      echo "$name failed (log $log):"
      fuzz_report_head "$log"
      sed -n 's/.*Test unit written to /input: /p' "$log"
      return 1
    fi
    rm -rf "$scratch/$name.new"
    inputs=$(fuzz_inputs_run "$log")
    echo "$inputs" >"$counts/$name"
    echo "$name: $inputs inputs"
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
  echo "fuzzing: $(ls "$counts" | wc -l) targets, $(cat "$counts"/* 2>/dev/null | awk '{ s += $1 } END { print s + 0 }') inputs in all"
  [ "$failed" = 0 ] || exit 1
fi

# The fuzz targets' common ground, sourced by the test command (tools/test.sh: the kept corpora replayed, then a
# fixed number of inputs from a fixed seed) and by the search command (tools/fuzz.sh: random seeds for a time).
# Each target is a program build-fuzz/fuzz/<name> with a manifest <name>.fuzz beside it, written by
# suite_fuzzer (cmake/Suite.cmake): the folder of its kept corpus in the tree and the runs the test command
# gives it.

# One value of a target's manifest: fuzz_manifest <target program> corpus|runs.
fuzz_manifest() {
  sed -n "s/^$2=//p" "$1.fuzz"
}

# The surroundings every target runs in. Leaks of libraries outside the suite that fill their caches lazily
# during an input (fontconfig) are listed as for the tests. Windows and numbers as in the test passes. The
# folders a target shares with other processes are its own (fuzz_run).
fuzz_surroundings() {
  local root=$2
  export LSAN_OPTIONS=suppressions=$root/tools/sanitizer/lsan.supp:print_suppressions=0
  export QT_QPA_PLATFORM=offscreen
  export LC_ALL=de_DE.UTF-8
}

# Runs one target with its own temporary folder (TMPDIR), which goes when it ends, whatever way it ends: a
# target that fails leaves nothing that would fail the command a second time. As a test process has, the
# target has private folders there for what the suite would share with the user's or the computer's other
# processes (testsupport/surroundings.h): settings, data, the runtime folder (named mutexes, shared memory,
# local sockets), the machine's settings and the machine-wide folder. Targets run beside each other, and
# one that shared the user's would see what another, or a program of the user's session, keeps there; the
# user's cache stays shared, as in the tests.
#   fuzz_run <target> <temporary parent> <log> <libFuzzer options and folders...>
# New inputs go to the first folder given; an input that fails is written under -artifact_prefix. Returns the
# target's exit status.
fuzz_run() {
  local target=$1 parent=$2 log=$3 tmp status=0
  shift 3
  tmp=$(mktemp -d "$parent/$(basename "$target").XXXXXX")
  mkdir -m 0700 "$tmp/config" "$tmp/data" "$tmp/runtime" "$tmp/machine"
  mkdir -m 2770 "$tmp/global"
  TMPDIR=$tmp XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_RUNTIME_DIR=$tmp/runtime \
    QUILMARA_MACHINE_DIR=$tmp/machine QUILMARA_GLOBAL_DIR=$tmp/global \
    "$target" -rss_limit_mb=2048 -timeout=300 -print_final_stats=1 "$@" 2>"$log" || status=$?
  chmod -R u+rwx "$tmp" 2>/dev/null || true
  rm -rf "$tmp"
  return "$status"
}

# The inputs a finished run executed, from its final statistics.
fuzz_inputs_run() {
  sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -1
}

# What a failed run found, in a few lines: the sanitizer's or libFuzzer's first report lines and the top of
# the stack.
fuzz_report_head() {
  grep -m1 -A12 -E '^==[0-9]+==ERROR|runtime error:|^==[0-9]+== ERROR: libFuzzer|^ERROR: libFuzzer|Deadly signal|out-of-memory|timeout after' "$1" ||
    tail -15 "$1"
}

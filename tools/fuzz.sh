#!/usr/bin/env bash
# Searches for faults with the fuzz targets: each target starts from its kept corpus (in the tree, beside its
# source) and a working corpus of earlier searches (build-fuzz/corpus/<target>/, where it keeps the new inputs
# it finds), with a random seed, for the given time; one target per core at a time.
#   tools/fuzz.sh [SECONDS] [TARGET...]     60 s each by default; every target unless some are named
# A finding's input is kept in build-fuzz/artifacts/<target>/; at the end the command lists, for each finding,
# the target, the first lines of its report and the command that replays it. A finding is mended at its cause
# and its input (minimised: `<target> -minimize_crash=1 -runs=10000 <input>`) added to the target's kept
# corpus, which the test command replays from then on. Exits 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=tools/fuzzlib.sh
. tools/fuzzlib.sh

seconds=60
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
names=("$@")

tools/install-deps.sh
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fuzz_build=$root/build-fuzz
# The fuzz build of the test command, or one of its own without the tests when there is none yet.
if [ -f "$fuzz_build/CMakeCache.txt" ]; then
  cmake "$fuzz_build" >/dev/null
else
  CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_FUZZ=ON \
    -DSUITE_SANITIZE=OFF >/dev/null
fi
ASAN_OPTIONS=detect_leaks=0 cmake --build "$fuzz_build" -j "$(nproc)" --target suite_fuzzers

targets=()
if [ "${#names[@]}" -eq 0 ]; then
  for target in "$fuzz_build"/fuzz/*_fuzzer; do
    [ -x "$target" ] && targets+=("$target")
  done
else
  for name in "${names[@]}"; do
    [ -x "$fuzz_build/fuzz/$name" ] || { echo "no fuzz target $name in $fuzz_build/fuzz"; exit 2; }
    targets+=("$fuzz_build/fuzz/$name")
  done
fi

fuzz_surroundings "$fuzz_build" "$root"
results=$(mktemp -d "${TMPDIR:-/tmp}/fuzzsearchXXXXXX")
trap 'rm -rf "$results"' EXIT
search_one() {
  local target=$1 name log
  name=$(basename "$target")
  log=$fuzz_build/$name.search.log
  mkdir -p "$fuzz_build/corpus/$name" "$fuzz_build/artifacts/$name"
  if fuzz_run "$target" "$results" "$log" -max_total_time="$seconds" -artifact_prefix="$fuzz_build/artifacts/$name/" \
      "$fuzz_build/corpus/$name" "$(fuzz_manifest "$target" corpus)"; then
    echo "$name: $(fuzz_inputs_run "$log") inputs, nothing found"
  else
    echo "$name: found something (log $log)"
    { echo "$name"; sed -n 's/.*Test unit written to //p' "$log" | tail -1; } >"$results/$name.finding"
  fi
}

echo "searching with ${#targets[@]} fuzz targets for ${seconds} s each, $(nproc) at a time"
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  search_one "$target" &
  running=$((running + 1))
done
wait

found=0
for finding in "$results"/*.finding; do
  [ -e "$finding" ] || continue
  found=$((found + 1))
  name=$(sed -n 1p "$finding")
  input=$(sed -n 2p "$finding")
  echo
  echo "== $name found:"
  fuzz_report_head "$fuzz_build/$name.search.log" | sed 's/^/   /'
  if [ -n "$input" ]; then
    echo "   replay: $fuzz_build/fuzz/$name $input"
    echo "   keep:   cp $input $(fuzz_manifest "$fuzz_build/fuzz/$name" corpus)/"
  fi
done
echo
echo "fuzz search: ${#targets[@]} targets, $seconds s each, $found with findings"
[ "$found" = 0 ]

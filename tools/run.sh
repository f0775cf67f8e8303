#!/usr/bin/env bash
# The suite's main job: installs what is missing, builds every library, program and tool, makes and shows a
# demonstration recording, shows it in TraceScope (on the desktop, or as pictures of its first two pages when
# there is no display), makes a recording and a workspace for LivePlot and prints the command that opens
# them, and runs the benchmarks of the hot paths built so far.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=${SUITE_BUILD_DIR:-$PWD/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
echo "== sigtool: a synthetic recording, made and shown"
demo="$build/demo"
mkdir -p "$demo"
rm -f "$demo"/demo.* "$demo"/DEMO.*
"$build/bin/sigtool" create "$demo/demo.sig" --channels 8 --rate 256 --seconds 120 --sections 2 --events-every 15
"$build/bin/sigtool" show "$demo/demo.sig" --records 0:1
# On a desktop the program itself chooses the toolkit's platform (the X server), not the offscreen one of the
# rest of the job; SUITE_SHOW=0 leaves it out.
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ "${SUITE_SHOW:-1}" != 0 ]; then
  echo "== TraceScope over $demo/demo.sig on the desktop (the job goes on when it is closed)"
  env -u QT_QPA_PLATFORM "$build/bin/TraceScope" "$demo/demo.sig"
else
  echo "== TraceScope: not started (no display, or SUITE_SHOW=0); on a desktop, start it with"
  echo "     $build/bin/TraceScope $demo/demo.sig"
  echo "== TraceScope: the first two pages of $demo/demo.sig drawn as pictures"
  "$build/bin/tracescope_demo" "$demo/demo.sig" "$demo/tracescope-page1.png" "$demo/tracescope-page2.png"
fi
echo "== LivePlot: a demonstration workspace over a recording of ten minutes"
rm -f "$demo"/trend.* "$demo"/TREND.*
"$build/bin/sigtool" create "$demo/trend.sig" --channels 8 --rate 256 --seconds 600
"$build/bin/lpworkspace" create Demo --cdsa C3 --cfm C3 --std C3 --range -20:20 --std C3 --statistic maxmin \
  --range -80:80 --last-open
echo "== LivePlot: on a desktop, open the recording with its workspace Demo with"
echo "     $build/bin/LivePlot /D:$demo/trend.sig"
for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done

#!/usr/bin/env bash
# Instructions a frame costs, counted by callgrind (repeatable on a loaded
# machine, unlike wall time): the tactical frame with 20 ships and 40
# torpedoes and the gauge-only change of bench_present, each painted,
# composed and presented by the SDL host at scale 2 under an Xvfb of its own.
#   scripts/framecost.sh [BUILD_DIR]     (QBX_DISPLAY=:N picks the X display)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
DISPLAY_NUMBER=${QBX_DISPLAY:-:299}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(scripts/jobs.sh)" --target bench_present shipdll >/dev/null
work="$(mktemp -d)"
Xvfb "$DISPLAY_NUMBER" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
(cd "$BUILD/bin" && DISPLAY=$DISPLAY_NUMBER valgrind --tool=callgrind --callgrind-out-file="$work/out" \
  ./bench_present --benchmark_filter='Tactical|Gauge' --benchmark_min_time=0.3 >/dev/null 2>&1)
# In each benchmark's block of callees: its own inclusive count, the one-time
# set-up (screenOnce, tacticalOnce) to take off, and the calls made once per frame.
callgrind_annotate --inclusive=yes --tree=calling "$work/out" 2>/dev/null | awk '
  function count(s) { gsub(/,/, "", s); return s + 0 }
  function calls(line) { match(line, /\(([0-9,]+)x\)/); return count(substr(line, RSTART + 1, RLENGTH - 3)) }
  /\*  .*BM_TacticalFrame/ { bm = "tactical"; total[bm] = count($1); next }
  /\*  .*BM_GaugeChange/ { bm = "gauge"; total[bm] = count($1); next }
  /\*  / { bm = ""; next }
  bm != "" && /> .*(screenOnce|tacticalOnce)\(\)/ { setup[bm] += count($1) }
  bm == "tactical" && /> .*EndUpdate\(\)/ { frames[bm] = calls($0) }
  bm == "gauge" && /> .*RefreshInfo\(\)/ { frames[bm] = calls($0) }
  END {
    for (b in total)
      printf "%-8s %10.0f instructions a frame over %d frames\n", b, (total[b] - setup[b]) / frames[b], frames[b]
  }'

#!/usr/bin/env bash
# The software centres' screenshot (desktop/screenshot.png): the headless
# client against the practice relay, a few seconds into a fight.
#   scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" -j "$(scripts/jobs.sh)" --target quillbex elxsim shipdll >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work

{ cat scripts/sessions/to_entry.txt; cat <<SCRIPT; } > "$work/play.txt"
4400 move 200 350
4500 char c
6000 move 188 206
6200 char 4
6300 click right 300 100
8000 click left 250 150
9000 move 120 300
9100 char p
9300 shot $work/shot.png
9400 quit
SCRIPT
"$BUILD/bin/quillbex" --headless --script "$work/play.txt" \
  --port "COM2=exec:$(printf '%q' "$(pwd)/$BUILD/bin/elxsim") --seed 3 --bots 12"
cp "$work/shot.png" desktop/screenshot.png
echo "screenshot: desktop/screenshot.png"

#!/usr/bin/env bash
# The line recorder's share of play CPU: a headless session against the
# practice relay (dial, log in, join, fly for half a minute) is played with
# --record while its CPU time is read from /proc; then bench_recorder records
# that session's chunks again and reports what the recorder spends on them.
#   scripts/measure_record.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target quillbex elxsim bench_recorder >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work

{ cat scripts/sessions/to_entry.txt; cat <<'SCRIPT'; } > "$work/play.txt"
4400 move 200 350
4500 char c
6000 move 188 206
6200 char 5
6300 click right 300 100
10000 click left 250 150
20000 click right 100 300
30000 click left 250 150
35500 char Q
37000 quit
SCRIPT

"$BUILD/bin/quillbex" --headless --script "$work/play.txt" --record "$work/session.qbx" \
  --port "COM2=exec:$BUILD/bin/elxsim --seed 5 --bots 12" &
pid=$!
hz=$(getconf CLK_TCK)
sleep 35
ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
wait "$pid"

play_s=$(awk -v t="$ticks" -v hz="$hz" 'BEGIN { printf "%.3f", t / hz }')
bench=$(QBX_RECORDING="$work/session.qbx" "$BUILD/bin/bench_recorder" --benchmark_min_time=1 2>/dev/null |
  awk '/^BM_RecordSession/ { print $4, $5 }')
record_us=${bench%% *}
unit=${bench##* }
echo "session: $(stat -c %s "$work/session.qbx") bytes recorded in 35 s (log-in, then play)"
echo "play CPU of the client over 35 s: ${play_s} s"
echo "recorder CPU for the whole session: ${record_us} ${unit}"
awk -v r="$record_us" -v u="$unit" -v p="$play_s" 'BEGIN {
  s = (u == "ms") ? r / 1000 : (u == "ns") ? r / 1e9 : r / 1e6
  printf "recorder share of play CPU: %.3f%% (goal: at most 1%%)\n", 100 * s / p }'

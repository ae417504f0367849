#!/usr/bin/env bash
# The practice server under load: PLAYERS scripted players (default 16) and
# the bots that fill the battle up to 20 ships fly for SECONDS (default 60).
# Fails unless every player got the requested update rate; reports the
# server's CPU time and memory. Usage: scripts/bench_server.sh [SECONDS] [PLAYERS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
players=${2:-16}
build=${BUILD:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(scripts/jobs.sh)" --target elxsim elxcrowd >/dev/null

log=$(mktemp)
trap 'kill ${server:-} 2>/dev/null || true; rm -f "$log"' EXIT
source scripts/listen_relay.sh
listen_relay "$build" "$log" --bots 20 --max-players "$players"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$server/stat"; }
ticks0=$(cpu_ticks)
t0=$(date +%s.%N)
status=0
"$build/bin/elxcrowd" 127.0.0.1 "$port" "$players" "$seconds" || status=$?
t1=$(date +%s.%N)
ticks1=$(cpu_ticks)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$server/status")
peak=$(awk '/VmHWM/ {print $2}' "/proc/$server/status")
awk -v t="$((ticks1 - ticks0))" -v hz="$(getconf CLK_TCK)" -v t0="$t0" -v t1="$t1" \
    -v rss="$rss" -v peak="$peak" \
    'BEGIN { s = t1 - t0; printf "server: %.2f s of CPU in %.1f s (%.1f%% of one core), resident %d KiB, peak %d KiB\n", t / hz, s, 100 * t / hz / s, rss, peak }'
exit "$status"

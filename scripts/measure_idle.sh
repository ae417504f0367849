#!/usr/bin/env bash
# Idle CPU and serial wake-up delay of the platform loop on both hosts
# (tools/loopmeter on a pseudo-terminal), then the idle CPU of the program
# itself when it can be built, on a quiet line and after its relay exited.
# The SDL host runs under its own Xvfb.
#   scripts/measure_idle.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target loopmeter >/dev/null
METER="$BUILD/bin/loopmeter"

display=""
for n in $(seq 90 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

echo "== platform loop, client's 1 ms timer (goal: idle < 0.5% of a core, p99 < 0.5 ms)"
"$METER" --headless idle 10
DISPLAY=$display "$METER" idle 10
"$METER" --headless latency 2000
DISPLAY=$display "$METER" latency 2000
echo "== platform loop, a 1 s timer (the idle wait alone)"
"$METER" --headless --timer 1000 idle 10
DISPLAY=$display "$METER" --timer 1000 idle 10

# The program, its port on a quiet line, measured from outside over 10 s.
program_idle() {
  local name=$1; shift
  "$@" &
  local pid=$! hz
  hz=$(getconf CLK_TCK)
  sleep 2
  local a b
  a=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep 10
  b=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v t=$((b - a)) -v hz="$hz" -v n="$name" 'BEGIN { printf "%s: %.2f%% of one core over 10 s\n", n, 100 * t / hz / 10 }'
}
if cmake --build "$BUILD" --target quillbex >/dev/null 2>&1; then
  echo "== the program, idle in the terminal"
  cfg=$(mktemp -d)
  export XDG_CONFIG_HOME=$cfg
  program_idle "quillbex headless" "$BUILD/bin/quillbex" --headless --port "COM2=exec:sleep 60"
  program_idle "quillbex sdl" env DISPLAY="$display" "$BUILD/bin/quillbex" --scale 1 --port "COM2=exec:sleep 60"
  echo "== the program after its relay exited (the line ends 1 s in; measured from 2 s on)"
  program_idle "quillbex headless, line closed" "$BUILD/bin/quillbex" --headless --port "COM2=exec:sleep 1"
  program_idle "quillbex sdl, line closed" env DISPLAY="$display" "$BUILD/bin/quillbex" --scale 1 --port "COM2=exec:sleep 1"
  rm -rf "$cfg"
else
  echo "== the program does not build yet: only the platform loop was measured"
fi

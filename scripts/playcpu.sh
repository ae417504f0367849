#!/usr/bin/env bash
# CPU of the client in real play: the same scripted fight against the
# practice relay (19 computer ships, seed 7) played at once by the headless
# client and by SDL clients at scales 1, 2 and 3 under one Xvfb. Each
# process's CPU is sampled over 30 s once the fight is under way.
#   scripts/playcpu.sh [BUILD_DIR]     (QBX_DISPLAY=:N picks the X display)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(scripts/jobs.sh)" --target quillbex elxsim shipdll >/dev/null
bin="$(pwd)/$BUILD/bin"
work="$(mktemp -d)"
pids=()
clients=()
# The clients end by their script's quit; one that has not after 10 s more is
# killed outright, before its display goes away under it.
cleanup() {
  for _ in $(seq 100); do
    alive=0
    for p in "${clients[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  for p in "${clients[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=${QBX_DISPLAY:-}
if [ -z "$display" ]; then
  for n in $(seq 90 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
fi
Xvfb "$display" -screen 0 2048x1536x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X${display#:}" ] || { echo "playcpu: Xvfb on $display did not start" >&2; exit 1; }

# Dial, log in, start the relay, join; then every 4 s the keys and clicks of
# a fight, joining again after each death.
warmup=10 sample=30
end=$(( (warmup + sample + 5) * 1000 ))
{
  echo "500 alt d"
  echo "1500 text cpu"; echo "1600 char \\r"
  echo "2000 text secret"; echo "2100 char \\r"
  echo "2700 alt n"
  for ((t = 4000; t < end - 2000; t += 4000)); do
    echo "$t move 200 350"; echo "$((t + 100)) char b"
    echo "$((t + 400)) move 188 206"
    echo "$((t + 500)) char $(( (t / 4000) % 9 + 1 ))"
    echo "$((t + 700)) click right $((100 + t % 250)) $((60 + t % 290))"
    echo "$((t + 1200)) click left 300 120"
    echo "$((t + 1700)) click middle 120 300"
    echo "$((t + 2200)) char s"
    echo "$((t + 2700)) char f"
    echo "$((t + 3200)) char t"
  done
  echo "$end quit"
} > "$work/play.txt"

relay="COM2=exec:$(printf '%q' "$bin/elxsim") --seed 7 --bots 19 --die-after 20"
start() {  # NAME ARGS...: a client with its own relay and preferences
  local name=$1; shift
  mkdir -p "$work/$name"
  XDG_CONFIG_HOME="$work/$name" DISPLAY=$display "$bin/quillbex" --script "$work/play.txt" --port "$relay" "$@" \
    2> "$work/$name/stderr" &
  clients+=($!)
  eval "pid_$name=$!"
}
start headless --headless
start scale1 --scale 1
start scale2 --scale 2
start scale3 --scale 3

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
names=(headless scale1 scale2 scale3)
sleep "$warmup"
declare -A before after
for n in "${names[@]}"; do pid="pid_$n"; before[$n]=$(ticks "${!pid}"); done
sleep "$sample"
for n in "${names[@]}"; do pid="pid_$n"; after[$n]=$(ticks "${!pid}"); done

hz=$(getconf CLK_TCK)
for n in "${names[@]}"; do
  pid="pid_$n"
  kill -0 "${!pid}" 2>/dev/null || { echo "playcpu: the $n client ended early:" >&2; cat "$work/$n/stderr" >&2; exit 1; }
done
awk -v hz="$hz" -v s="$sample" \
  -v h=$(( after[headless] - before[headless] )) -v a=$(( after[scale1] - before[scale1] )) \
  -v b=$(( after[scale2] - before[scale2] )) -v c=$(( after[scale3] - before[scale3] )) 'BEGIN {
  pct = 100 / hz / s
  printf "headless:    %6.2f%% of one core over %d s\n", h * pct, s
  printf "sdl scale 1: %6.2f%%\n", a * pct
  printf "sdl scale 2: %6.2f%%\n", b * pct
  printf "sdl scale 3: %6.2f%%\n", c * pct
  printf "scale 2 / headless: %.2f (goal <= 3)\n", h ? b / h : 0
  printf "scale 3 / scale 1:  %.2f (goal <= 1.5)\n", a ? c / a : 0
}'

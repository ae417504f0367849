#!/usr/bin/env bash
# Ten minutes of play against the practice relay at its highest update rate,
# client and relay built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Reports the client's resident memory after the first minute and at the end.
# Not part of the test command: ./scripts/soak.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-10}"
build="${QBX_SOAK_BUILD:-build-asan}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQBX_SANITIZE=ON -DQBX_USE_DEBUG=ON -DQBX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(scripts/jobs.sh)" --target quillbex elxsim shipdll
bin="$(pwd)/$build/bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The input: dial, log in, start the relay, join; then every few seconds the
# keys and clicks of a fight. Entry keys are repeated so that a death is
# followed by a new ship.
end=$((minutes * 60000))
{
  echo "500 alt d"
  echo "1500 text soak"; echo "1600 char \\r"
  echo "2000 text secret"; echo "2100 char \\r"
  echo "2700 alt n"
  for ((t = 4000; t < end - 2000; t += 4000)); do
    echo "$t move 200 350"; echo "$((t + 100)) char b"          # join (a bomb run in play)
    echo "$((t + 400)) move 188 206"
    echo "$((t + 500)) char $(( (t / 4000) % 9 + 1 ))"          # speed
    echo "$((t + 700)) click right $((100 + t % 250)) $((60 + t % 290))"   # course
    echo "$((t + 1200)) click left 300 120"                     # torpedo
    echo "$((t + 1700)) click middle 120 300"                   # phaser
    echo "$((t + 2200)) char s"                                 # shield
    echo "$((t + 2700)) char f"                                 # plasma
    echo "$((t + 3200)) char t"                                 # torpedo at the pointer
  done
  echo "$end quit"
} > "$work/soak.txt"

# A small quarantine: the sanitizer keeps freed blocks poisoned for a while to
# catch late uses, and with its default of 256 MiB that store alone would
# grow the resident memory all through the run and hide the client's own.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:quarantine_size_mb=2:allocator_release_to_os_interval_ms=500"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$bin/quillbex" --headless --script "$work/soak.txt" \
  --port "COM2=exec:$(printf '%q' "$bin/elxsim") --seed 7 --die-after 90" 2> "$work/stderr" &
pid=$!
rss() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0; }
# The sanitizer's own count of live heap bytes, read with gdb when it is
# there: it tells the client's memory apart from the sanitizer's.
heap() {
  command -v gdb >/dev/null || { echo "?"; return; }
  gdb -p "$pid" -batch -ex 'print (unsigned long)__sanitizer_get_current_allocated_bytes()' 2>/dev/null |
    sed -n 's/^\$1 = //p'
}
sleep 60
first=$(rss)
firstHeap=$(heap)
sleep $(( minutes * 60 - 65 ))
last=$(rss)
lastHeap=$(heap)
status=0
wait "$pid" || status=$?
echo "resident memory after 1 minute: ${first} KiB"
echo "resident memory at the end:     ${last} KiB"
echo "growth: $(( last - first )) KiB"
echo "live heap after 1 minute: ${firstHeap} bytes, at the end: ${lastHeap} bytes"
if [ -s "$work/stderr" ]; then
  echo "sanitizer or error output:"; cat "$work/stderr"
fi
echo "client exit status: $status"
[ "$status" -eq 0 ] && [ ! -s "$work/stderr" ] && [ $(( last - first )) -le 1024 ]

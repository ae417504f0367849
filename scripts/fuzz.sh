#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, on a copy of
# its seed corpus. FUZZ_SECONDS sets the time per target (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-asan}
SECONDS_EACH=${FUZZ_SECONDS:-60}
shopt -s nullglob
for f in "$BUILD"/bin/fuzz_*; do
  name=$(basename "$f")
  name=${name#fuzz_}
  work=$(mktemp -d)
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/"; fi
  echo "fuzz: $name for ${SECONDS_EACH}s"
  log="$work.log"
  if ! ASAN_OPTIONS=detect_leaks=0 "$f" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
       -artifact_prefix="$work/" "$work" > "$log" 2>&1; then
    cat "$log"
    echo "fuzz: $name found a failure"
    exit 1
  fi
  grep -E '^Done|stat::number_of_executed_units' "$log" || tail -n 3 "$log"
  rm -rf "$work" "$log"
done

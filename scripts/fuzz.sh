#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, each on a copy of
# its seed corpus in fuzz/corpus/<name>, several at once. FUZZ_SECONDS sets
# the time per target (default 60); JOBS how many run at the same time;
# FUZZ_SEED, when set, the fuzzers' seed, so that a run can be repeated.
# Prints each target's coverage and executions; on a finding, its whole log.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-asan}
export SECONDS_EACH=${FUZZ_SECONDS:-60}
export SEED_OPTION=${FUZZ_SEED:+-seed=$FUZZ_SEED}
PARALLEL=$(scripts/jobs.sh)
shopt -s nullglob
targets=("$BUILD"/bin/fuzz_*)
if ((${#targets[@]} == 0)); then
  echo "fuzz: no fuzz targets in $BUILD/bin" >&2
  exit 1
fi

# One target: prints "fuzz: <name> cov: N units: M" or its log and fails.
run_one() {
  local f=$1 name work log
  name=$(basename "$f")
  name=${name#fuzz_}
  work=$(mktemp -d)
  log="$work.log"
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/"; fi
  if ! ASAN_OPTIONS=detect_leaks=0 "$f" -max_total_time="$SECONDS_EACH" $SEED_OPTION -print_final_stats=1 \
       -timeout=10 -rss_limit_mb=1024 -artifact_prefix="$work/" "$work" > "$log" 2>&1; then
    cat "$log"
    echo "fuzz: $name found a failure (input kept in $work)"
    return 1
  fi
  local cov units
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1)
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: $name ${cov:-cov: ?} units: ${units:-?}"
  rm -rf "$work" "$log"
}
export -f run_one

echo "fuzz: ${#targets[@]} targets, ${SECONDS_EACH}s each, $PARALLEL at a time${FUZZ_SEED:+, seed $FUZZ_SEED}"
printf '%s\n' "${targets[@]}" | xargs -P "$PARALLEL" -I{} bash -c 'run_one "$1"' _ {}

#!/bin/sh
# Runs the fuzz targets long: scripts/fuzz.sh [seconds] [target ...]
#   seconds   how long each target runs (default 600)
#   target    screen, colour, settings, ... (default: every target built)
# FUZZ_PARALLEL targets run at once (default 4), each in one libFuzzer
# worker that goes on after a crash. The corpus grows in
# build-fuzz/fuzz/corpus/<target> (shared with the quick runs of
# `make test`); crashing inputs land in build-fuzz/fuzz/artifacts/<target>,
# logs in build-fuzz/fuzz/logs. Prints executions, crashes and time-outs
# (or running out of memory) per target; the exit status is 1 when any
# target had one.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
[ $# -gt 0 ] && shift
parallel=${FUZZ_PARALLEL:-4}
dir=build-fuzz/fuzz

[ -d "$dir" ] || { echo "No $dir: run 'make fuzz-build' first." >&2; exit 2; }
targets="$*"
if [ -z "$targets" ]; then
  for f in "$dir"/*_fuzz; do
    [ -x "$f" ] && targets="$targets $(basename "$f" _fuzz)"
  done
fi
mkdir -p "$dir/logs"

run_one() {
  t=$1
  mkdir -p "$dir/corpus/$t" "$dir/artifacts/$t"
  "$dir/${t}_fuzz" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$dir/artifacts/$t/" \
    "$dir/corpus/$t" "fuzz/corpus/$t" >"$dir/logs/$t.log" 2>&1 || true
}

running=0
for t in $targets; do
  echo "fuzzing $t for ${seconds}s"
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait
    running=0
  fi
done
wait

status=0
printf '%-10s %14s %8s %8s %8s\n' target executions crashes timeouts corpus
for t in $targets; do
  # The last progress line: "#<execs>: ... oom/timeout/crash: a/b/c ...".
  last=$(grep -E '^#[0-9]+: ' "$dir/logs/$t.log" | tail -n 1)
  execs=$(printf '%s' "$last" | sed -E 's/^#([0-9]+):.*/\1/')
  counts=$(printf '%s' "$last" | sed -E 's|.*oom/timeout/crash: ([0-9]+)/([0-9]+)/([0-9]+).*|\1 \2 \3|')
  set -- $counts
  corpus=$(find "$dir/corpus/$t" -type f | wc -l)
  printf '%-10s %14s %8s %8s %8s\n' "$t" "${execs:-?}" "${3:-?}" "$(( ${1:-0} + ${2:-0} ))" "$corpus"
  [ "${3:-1}" = 0 ] && [ "${1:-1}" = 0 ] && [ "${2:-1}" = 0 ] || status=1
done
exit $status

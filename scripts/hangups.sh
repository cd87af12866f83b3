#!/bin/bash
# The hang-up figures: the real door ended, over and over, in each of the
# ways that once cost the visit (a frozen sysop's terminal with a hang-up
# or a stop, SIGTERM, SIGINT and SIGQUIT on the line, a caller who closes
# the connection while a send waits), each at a random moment. Counts the
# runs whose day and record were saved, and how long the door took to end.
#
#   scripts/hangups.sh [rounds] [build directory]
#
# rounds defaults to 10 (each round is every kind once); the build
# directory to build. `make test` runs one round of the same tests.
set -euo pipefail

rounds=${1:-10}
build=${2:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
[[ $build = /* ]] || build=$here/$build
tests=$build/tests/vmoth_tests
[[ -x $tests ]] || { echo "no $tests: run make build first" >&2; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
VMOTH_HANGUP_JITTER_MS=${VMOTH_HANGUP_JITTER_MS:-1500} \
  "$tests" --gtest_filter='Hangup.*:Hangups/*' --gtest_repeat="$rounds" >"$log" 2>&1 || status=$?

# Each run prints: [ hang-up  ] <kind>: saved, ended <ms> ms after
grep '^\[ hang-up  \]' "$log" | sed 's/^\[ hang-up  \] //' >"$log.runs" || true
printf '%-42s %5s %6s %8s %8s\n' kind runs saved 'mean ms' 'max ms'
awk '
  {
    ms = $(NF - 2); what = $0
    sub(/: (saved|NOT SAVED), ended .*/, "", what)
    runs[what]++; sum[what] += ms
    if ($0 ~ /: saved,/) saved[what]++
    if (ms > most[what]) most[what] = ms
  }
  END {
    for (w in runs) printf "%-42s %5d %6d %8d %8d\n", w, runs[w], saved[w], sum[w] / runs[w], most[w]
  }' "$log.runs" | sort
awk '
  { all++; if ($0 ~ /: saved,/) kept++; if ($(NF - 2) > worst) worst = $(NF - 2) }
  END { printf "hang-ups saved: %d of %d; the slowest ended %d ms after the blow\n", kept, all, worst }
' "$log.runs"
rm -f "$log.runs"
if [[ $status -ne 0 ]]; then
  grep -E '^\[  FAILED  \]' "$log" | sort -u >&2 || true
  echo "some runs failed (see above)" >&2
fi
exit $status

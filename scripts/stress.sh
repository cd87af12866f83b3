#!/bin/sh
# The long forms of the tests that count what many nodes and killed visits
# lose (nothing): whole visits on many nodes at once, and a visit killed at
# each of its file calls. `make test` runs the quick forms.
#
#   sh scripts/stress.sh              64 nodes, 50 visits each, 1000 kills
#   NODES=99 VISITS=200 END_KILLS=5000 sh scripts/stress.sh
set -eu
cd "$(dirname "$0")/.."
NODES=${NODES:-64}
VISITS=${VISITS:-50}
END_KILLS=${END_KILLS:-1000}
JOBS=${JOBS:-4}
make build JOBS="$JOBS" >/dev/null
tests=build/tests/vmoth_tests
run() {
  # Prints the test's own figure line, or the whole output when it failed.
  out=$("$@" 2>&1) || { echo "$out"; exit 1; }
  echo "$out" | grep -E 'nothing lost|old or new|mixes found|PASSED'
}
echo "== whole visits on $NODES nodes at once"
VMOTH_STRESS_NODES=$NODES VMOTH_STRESS_VISITS=$VISITS \
  run $tests --gtest_filter='VisitNodes.*'
echo "== a visit killed at each of its file calls"
run $tests --gtest_filter='KilledVisit.*'
echo "== a visit's end killed at each of its file calls and at $END_KILLS random moments"
VMOTH_STRESS_END_KILLS=$END_KILLS run $tests --gtest_filter='KilledEnd.*:*UnwritableRecord*'
echo "== sixteen nodes saving one daily file, and a lock never released"
run $tests --gtest_filter='Nodes.*:WallNodes.*'

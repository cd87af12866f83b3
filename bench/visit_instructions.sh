#!/bin/bash
# CPU instructions of a whole scripted local visit of the real door, counted
# by callgrind, so that later changes can be compared.
#
#   bench/visit_instructions.sh [build directory] [baseline door]
#
# The build directory must have been configured with -DVMOTH_BENCH=ON (it
# defaults to build-bench). Prints the total; the callgrind profile stays
# in the file it names, for callgrind_annotate. With a baseline door (an
# older binary) its visit is counted too, right after, on the same script.
set -euo pipefail

build=${1:-build-bench}
here=$(cd "$(dirname "$0")/.." && pwd)
[[ $build = /* ]] || build=$here/$build
driver=$build/bench/visit_memory
if [[ ! -x $driver ]]; then
  echo "no $driver: configure with -DVMOTH_BENCH=ON and build visit_memory" >&2
  exit 1
fi
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

count() {
  local door=$1 out total
  out=$(mktemp /tmp/vmoth-visit-callgrind.XXXXXX)
  "$driver" --door "$door" --wrap valgrind --tool=callgrind --callgrind-out-file="$out" >/dev/null
  total=$(sed -n 's/^summary: *//p; s/^totals: *//p' "$out" | head -1)
  [[ -n $total ]] || { echo "callgrind wrote no total to $out" >&2; exit 1; }
  echo "instructions of a whole visit of $door: $total"
  echo "profile: $out"
}

count "$build/vmoth/vmoth"
if [[ -n ${2:-} ]]; then count "$(realpath "$2")"; fi

#!/bin/bash
# CPU instructions of a whole scripted local visit of the real door, counted
# by callgrind, so that later changes can be compared.
#
#   bench/visit_instructions.sh [build directory] [baseline door]
#   bench/visit_instructions.sh --installed [build directory]
#
# The build directory must have been configured with -DVMOTH_BENCH=ON (it
# defaults to build-bench); its visit_memory plays the visit. Prints the
# total; the callgrind profile stays in the file it names, for
# callgrind_annotate. With a baseline door (an older binary) its visit is
# counted too, right after, on the same script. --installed counts the
# program as the README installs it instead of the bench build's: built in
# build-install as Release with the default options, installed stripped
# into a scratch prefix; its size and any debug sections are printed.
set -euo pipefail

installed=false
if [[ ${1:-} = --installed ]]; then
  installed=true
  shift
fi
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

if $installed; then
  install_build=$here/build-install
  prefix=$(mktemp -d /tmp/vmoth-installed.XXXXXX)
  trap 'rm -rf "$prefix"' EXIT
  cmake -S "$here" -B "$install_build" -DCMAKE_BUILD_TYPE=Release -DVMOTH_TESTS=OFF >/dev/null
  cmake --build "$install_build" -j"$(nproc)" --target vmoth vmoth-setup >/dev/null
  cmake --install "$install_build" --prefix "$prefix" --strip >/dev/null
  door=$prefix/bin/vmoth
  debug=$(readelf -SW "$door" | grep -c ' \.debug_' || true)
  echo "installed door: $(stat -c %s "$door") bytes, $debug debug sections"
  count "$door"
  exit 0
fi

count "$build/vmoth/vmoth"
if [[ -n ${2:-} ]]; then count "$(realpath "$2")"; fi

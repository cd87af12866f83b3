#!/bin/sh
# Lays out a fresh copy of the sample installation and plays a visit on it
# in this terminal, as LORD would start the door on node ${NODE:-1}.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-demo}
node=${NODE:-1}
place=${DEMO_DIR:-$here/demo}

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# The build is this script's own, not a part of a make that started it:
# without make's nesting it prints no "Entering directory" lines.
unset MAKEFLAGS MFLAGS MAKELEVEL

# The configure step's output is kept for when it fails; the build shows
# each file as it compiles, so a first build that takes a while is seen
# to be working.
echo "Configuring the build in $build ..."
log=$(mktemp)
if ! cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVMOTH_TESTS=OFF >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
echo "Building the door and the sample's player file tool, $jobs at a time ..."
cmake --build "$build" -j"$jobs" --target vmoth vmoth-mkplayers

echo "Laying out the sample installation in $place ..."
rm -rf "$place"
mkdir -p "$place/VMOTH" "$place/LORD"
cp -R "$here/data/game/." "$place/VMOTH/"
cp "$here/data/sample/ZOZORI.DAT" "$place/VMOTH/"
cp -R "$here/data/sample/LORD/." "$place/LORD/"
"$build/tools/vmoth-mkplayers" "$place/LORD/PLAYER.DAT"

cd "$place/LORD"
status=0
ZOZORI_DRIVE_C="$place" "$build/vmoth/vmoth" "/CPC:\\VMOTH" "/N$node" "$@" || status=$?
echo "The visit ended with status $status; the files it wrote are in $place."
exit $status

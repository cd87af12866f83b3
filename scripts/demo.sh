#!/bin/sh
# Lays out a fresh copy of the sample installation and plays a visit on it
# in this terminal, as LORD would start the door on node ${NODE:-1}.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-demo}
node=${NODE:-1}
place=${DEMO_DIR:-$here/demo}

echo "Building the door in $build (a minute or two the first time) ..."
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVMOTH_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target vmoth vmoth-mkplayers >/dev/null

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

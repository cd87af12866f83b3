#!/bin/sh
# Installs the Debian packages a build needs, when missing: the compiler
# and CMake always, and the packages named on the command line (the
# Makefile names those of the tests, the benchmarks or the fuzz targets).
set -eu
need="cmake g++ make $*"
missing=""
for p in $need; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -ne 0 ]; then
  echo "Run as root, or install these packages yourself:$missing" >&2
  exit 1
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null

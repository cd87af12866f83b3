#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
set -eu
# libvterm and tmux are the caller's terminals in the end-to-end tests;
# man-db formats the man pages for their test.
need="cmake g++ make libgtest-dev libgmock-dev libvterm-dev tmux pkg-config man-db $*"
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

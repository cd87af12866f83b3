#!/bin/sh
# Checks the tracked C++ sources against .clang-format without changing
# them; prints each place that differs and fails if there is one. Uses
# $CLANG_FORMAT, or the machine's clang-format (installed when missing).
#
#   scripts/check-format.sh [file ...]    # default: every tracked source
set -eu
cd "$(dirname "$0")/.."
tool=${CLANG_FORMAT:-clang-format}
if ! command -v "$tool" >/dev/null 2>&1; then
  sh scripts/deps.sh clang-format
fi
if [ $# -eq 0 ]; then
  set -- $(git ls-files -- '*.h' '*.cpp' '*.c')
fi
"$tool" --version
"$tool" --style=file --dry-run -Werror "$@"
echo "$# files formatted as .clang-format says."

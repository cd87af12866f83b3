#!/bin/sh
# The layers reach downwards only: the door kit (igm/) includes nothing but
# its own headers and the system's; the game (vmoth/) the kit's and its
# own; vmoth-setup (setup/), which reads the game's files through the
# game's readers, the kit's, the game's and its own; the tools the kit's
# and their own. The build's include paths hold the same
# rule; this names the file and line at fault, and runs without a build.
set -eu
cd "$(dirname "$0")/.."
status=0

# A layer's directory, then the header paths it may include: a prefix
# ending in a slash, or one header.
check() {
  layer=$1
  shift
  files=$(git ls-files -- "$layer/*.h" "$layer/*.cpp" "$layer/*.c")
  [ -n "$files" ] || return 0
  bad=$(awk -v allowed="$*" '
    BEGIN { n = split(allowed, ok, " ") }
    /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
      line = $0
      sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
      quoted = substr(line, 1, 1) == "\""
      name = substr(line, 2)
      sub(/[">].*/, "", name)
      # The system'\''s headers are anyone'\''s; a project directory in angle
      # brackets is checked as if quoted.
      if (!quoted && name !~ /^(igm|vmoth|setup|tools|tests|fuzz|bench)\//) next
      for (i = 1; i <= n; i++) {
        if (ok[i] ~ /\/$/ ? index(name, ok[i]) == 1 : name == ok[i]) next
      }
      printf "%s:%d: %s\n", FILENAME, FNR, $0
    }' $files)
  if [ -n "$bad" ]; then
    echo "$layer/ may include only $*:" >&2
    echo "$bad" >&2
    status=1
  fi
}

check igm igm/
check vmoth igm/ vmoth/
check setup igm/ setup/ vmoth/
check tools igm/ tools/
exit $status

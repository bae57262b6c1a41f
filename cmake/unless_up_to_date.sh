#!/usr/bin/env bash
# Runs COMMAND unless OUTPUT is there and newer than every INPUT: unless_up_to_date.sh OUTPUT INPUT... -- COMMAND...
# The netlists that CMake makes as it configures are up to date when the build starts, but Ninja, which has no
# record of having made them, would make them again; make, which goes by the files' times, would not.
set -euo pipefail
output=$1
shift
stale=false
[ -e "$output" ] || stale=true
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  [ "$1" -nt "$output" ] && stale=true
  shift
done
[ $# -gt 1 ] || { echo "usage: unless_up_to_date.sh OUTPUT INPUT... -- COMMAND..." >&2; exit 2; }
shift
if $stale; then
  exec "$@"
fi

#!/usr/bin/env bash
# Checks that each C++ source named in scripts/formatted_sources.txt is laid out as .clang-format says, and that
# each named file exists: check_format.sh [CLANG_FORMAT]. The status is 1 when any is not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
clang_format=${1:-clang-format}
cd "$root"
status=0
checked=0
while IFS= read -r source; do
  case $source in "" | "#"*) continue ;; esac
  if [ ! -f "$source" ]; then
    echo "check_format: $source is named in scripts/formatted_sources.txt but missing" >&2
    status=1
    continue
  fi
  checked=$((checked + 1))
  "$clang_format" --dry-run -Werror "$source" || status=1
done <scripts/formatted_sources.txt
[ "$checked" -gt 0 ] || { echo "check_format: no source named" >&2; exit 1; }
exit "$status"

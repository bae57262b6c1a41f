#!/usr/bin/env bash
# Checks that each C++ source named in scripts/formatted_sources.txt is laid out as .clang-format says, and that
# each named file exists: check_format.sh [CLANG_FORMAT]. The status is 1 when any is not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
clang_format=${1:-clang-format}
cd "$root"
status=0
sources=()
while IFS= read -r source; do
  case $source in "" | "#"*) continue ;; esac
  if [ ! -f "$source" ]; then
    echo "check_format: $source is named in scripts/formatted_sources.txt but missing" >&2
    status=1
    continue
  fi
  sources+=("$source")
done <scripts/formatted_sources.txt
[ "${#sources[@]}" -gt 0 ] || { echo "check_format: no source named" >&2; exit 1; }
# One clang-format for them all, which names each file that is not laid out as it says.
"$clang_format" --dry-run -Werror "${sources[@]}" || status=1
exit "$status"

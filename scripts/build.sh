#!/usr/bin/env bash
# Configures and builds one build tree quietly, showing the build's messages only when it fails:
# build.sh DIR [--target TARGET]... [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
targets=()
options=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ]; then
    targets+=(--target "$2")
    shift 2
  else
    options+=("$1")
    shift
  fi
done

mkdir -p "$dir"
log="$dir/build.log"
if ! cmake -S "$root" -B "$dir" "${options[@]}" >"$log" 2>&1; then
  echo "build: configuring $dir failed:" >&2
  cat "$log" >&2
  exit 1
fi
if ! cmake --build "$dir" -j"$(nproc)" "${targets[@]}" >>"$log" 2>&1; then
  # CMake's and make's progress lines say nothing about what went wrong.
  echo "build: building $dir failed (log: $log):" >&2
  grep -Ev '^-- |^\[ *[0-9]+%\] |^Consolidate compiler generated dependencies|^gmake\[[0-9]+\]: (Entering|Leaving) directory' "$log" >&2
  exit 1
fi

#!/usr/bin/env bash
# Configures and builds one build tree quietly, showing the build's messages only when it fails:
# build.sh DIR [--target TARGET]... [--if-new OPTION]... [cmake options...]
# With --preset=NAME among the options, DIR is that configure preset's tree, and it is built by the build preset of
# that name (its targets, unless --target names others).
# An --if-new option is given only to a tree that has never been configured: a tree keeps what it was set up with
# (so that a run's build and a test build share one tree without rebuilding it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
targets=()
options=()
preset=""
build=(cmake --build "$dir")
while [ $# -gt 0 ]; do
  if [ "$1" = --target ]; then
    targets+=(--target "$2")
    shift 2
  elif [ "$1" = --if-new ]; then
    [ -f "$dir/CMakeCache.txt" ] || options+=("$2")
    shift 2
  else
    case $1 in --preset=*) build=(cmake --build "$1") preset=${1#--preset=} ;; esac
    options+=("$1")
    shift
  fi
done

# A new tree gets the generator that keeps every core at work (Ninja where installed); one configured already keeps
# its own.
. "$root/scripts/build_generator.sh"
if [ -n "$preset" ]; then
  # A preset names its generator (Ninja); a tree that Makefiles made before is configured afresh, its cache
  # replaced, rather than refused.
  if made_by_another_generator "$dir" Ninja; then
    echo "build: $dir was configured for another generator; configuring it afresh for Ninja" >&2
    options+=(--fresh)
  fi
elif [ ! -f "$dir/CMakeCache.txt" ]; then
  options+=(-G "$(build_generator)")
fi

log="$dir/build.log"
# A tree made by another user (root, say) cannot be written: say so, rather than show that tree's old log.
if ! mkdir -p "$dir" 2>/dev/null || ! { : >>"$log"; } 2>/dev/null || [ ! -w "$dir" ]; then
  echo "build: cannot write to $dir (owner: $(stat -c %U "$dir" 2>/dev/null || echo unknown));" \
    "build as that user, or remove $dir and build again" >&2
  exit 1
fi
if ! cmake -S "$root" -B "$dir" "${options[@]}" >"$log" 2>&1; then
  echo "build: configuring $dir failed:" >&2
  cat "$log" >&2
  exit 1
fi
if ! (cd "$root" && "${build[@]}" -j"$(nproc)" "${targets[@]}") >>"$log" 2>&1; then
  # CMake's, make's and Ninja's progress lines say nothing about what went wrong.
  echo "build: building $dir failed (log: $log):" >&2
  grep -Ev '^-- |^\[ *[0-9]+%\] |^\[[0-9]+/[0-9]+\] |^Consolidate compiler generated dependencies|^gmake\[[0-9]+\]: (Entering|Leaving) directory' "$log" >&2
  exit 1
fi

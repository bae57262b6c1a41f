#!/usr/bin/env bash
# Cross-builds sim_crc32.exe for 32-bit Windows into one build tree: build_windows.sh DIR [cmake options...]
# (A cross build leaves the tests and benchmarks out by itself.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" windows
dir=$1
shift
exec "$root/scripts/build.sh" "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" "$@"

#!/usr/bin/env bash
# Cross-builds sim_crc32.exe for 32-bit Windows into one build tree: build_windows.sh DIR [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup_windows.sh"
dir=$1
shift
"$root/scripts/build.sh" "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
  -DSIM_CRC32_TESTS=OFF -DSIM_CRC32_BENCHMARKS=OFF "$@"

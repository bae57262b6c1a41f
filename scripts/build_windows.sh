#!/usr/bin/env bash
# Cross-builds sim_crc32.exe for 32-bit Windows into one build tree: build_windows.sh DIR [cmake options...]
# (A cross build leaves the tests and benchmarks out by itself.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: build_windows.sh DIR [cmake options...]}
shift
# CMake, make and Verilator's runtime sources come with the run's group, the cross compiler with the windows group.
"$root/scripts/setup.sh" run windows
echo "build_windows: building sim_crc32.exe in $dir (the first build takes about a minute)" >&2
exec "$root/scripts/build.sh" "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" "$@"

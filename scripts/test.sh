#!/usr/bin/env bash
# Builds everything (also for Windows) and runs every test, the Windows build under Wine among them, then the unit
# tests again under AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

windows="$root/build/windows"
"$root/scripts/build_windows.sh" "$windows" -DSIM_CRC32_WERROR=ON

release="$root/build/release"
"$root/scripts/build.sh" "$release" -DSIM_CRC32_WERROR=ON -DSIM_CRC32_WINDOWS_EXE="$windows/sim_crc32.exe"
ctest --test-dir "$release" --output-on-failure -j"$(nproc)"

sanitize="$root/build/sanitize"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
"$root/scripts/build.sh" "$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIM_CRC32_WERROR=ON \
  -DSIM_CRC32_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$sanitize" --output-on-failure -j"$(nproc)" -L unit

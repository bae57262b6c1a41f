#!/usr/bin/env bash
# Runs the engine's RTL under Icarus Verilog on a data file, as its test bench prints the pair:
# icarus_run.sh FILE [+limit=BYTES]   (installs the build group and builds the bench in build/release first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
file=${1:?usage: icarus_run.sh FILE [+limit=BYTES]}
shift
# The bench itself says only "Can't open data file": say which, and how to make one, before any build.
if [ ! -f "$file" ] || [ ! -r "$file" ]; then
  echo "icarus_run: $file: no such readable file here ($(pwd)); 'bash scripts/run.sh' makes rand10mb.bin in the" \
    "project folder, or: head -c 10485760 /dev/urandom > rand10mb.bin" >&2
  exit 1
fi
"$root/scripts/setup.sh" build
echo "icarus_run: building the Icarus bench in build/release" >&2
"$root/scripts/build.sh" "$root/build/release" --target rtl_testbench \
  --if-new -DSIM_CRC32_TESTS=OFF --if-new -DSIM_CRC32_BENCHMARKS=OFF
exec vvp "$root/build/release/bench/verilog/tb_crc32_sync8.vvp" +file="$file" "$@"

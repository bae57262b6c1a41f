#!/usr/bin/env bash
# Builds sim_crc32 and runs it on rand10mb.bin in the project folder, making 10 MiB of random data first if there is none.
# The FPGA stage talks to a virtual board on a pseudo-terminal, unless SIM_CRC32_PORT already names a real board's port.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" build
echo "run: building sim_crc32 and the virtual board in build/release (the first build takes a minute or two)"
"$root/scripts/build.sh" "$root/build/release" --target sim_crc32 --target virtual_board

cd "$root"
if [ ! -e rand10mb.bin ]; then
  echo "run: writing 10 MiB of random bytes to rand10mb.bin"
  head -c 10485760 /dev/urandom > rand10mb.bin
fi

if [ -z "${SIM_CRC32_PORT:-}" ]; then
  board_dir="$root/build/board"
  mkdir -p "$board_dir"
  rm -f "$board_dir/ready" "$board_dir/log"
  "$root/build/release/virtual_board/virtual_board" "$board_dir/COM1" >"$board_dir/ready" 2>"$board_dir/log" &
  board=$!
  trap 'kill "$board" 2>/dev/null || true; wait "$board" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    [ -s "$board_dir/ready" ] && break
    sleep 0.05
  done
  if [ ! -s "$board_dir/ready" ]; then
    echo "run: the virtual board did not start" >&2
    cat "$board_dir/log" >&2
    exit 1
  fi
  export SIM_CRC32_PORT="$board_dir/COM1"
fi

status=0
"$root/build/release/sim_crc32" || status=$?
if [ -n "${board:-}" ]; then
  echo "run: the virtual board's log ($board_dir/log):" >&2
  sed 's/^/  /' "$board_dir/log" >&2
fi
exit "$status"

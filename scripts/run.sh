#!/usr/bin/env bash
# Builds sim_crc32 and runs it on rand10mb.bin in the project folder, making 10 MiB of random data first if there is none.
# The FPGA stage talks to a virtual board on a pseudo-terminal, unless SIM_CRC32_PORT already names a real board's port.
# Its arguments go to the program (bash scripts/run.sh +locate); SIM_CRC32_BOARD_OPTIONS gives the virtual board
# options of its own (SIM_CRC32_BOARD_OPTIONS=--fault=flip-at=20000). The board's link and log stay in build/board.
# Standard output is the program's alone; this script's own lines go to standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" run
echo "run: building sim_crc32 and the virtual board in build/release (the first build takes some 6 s on 15 cores, 20 s on two)" >&2
# Only the program and the board: a new tree leaves the tests and benchmarks (and their tools) out.
"$root/scripts/build.sh" "$root/build/release" --target program_and_board \
  --if-new -DSIM_CRC32_TESTS=OFF --if-new -DSIM_CRC32_BENCHMARKS=OFF

cd "$root"
if [ ! -e rand10mb.bin ]; then
  echo "run: writing 10 MiB of random bytes to rand10mb.bin" >&2
  head -c 10485760 /dev/urandom > rand10mb.bin
fi

board_dir="$root/build/board"
if [ -n "${SIM_CRC32_PORT:-}" ]; then
  echo "run: the FPGA stage uses $SIM_CRC32_PORT, as SIM_CRC32_PORT says (unset it to use the virtual board)" >&2
else
  mkdir -p "$board_dir"
  rm -f "$board_dir/ready" "$board_dir/log"
  # Word splitting is wanted here: the variable holds options as a shell command line writes them.
  # shellcheck disable=SC2086
  "$root/build/release/virtual_board/virtual_board" ${SIM_CRC32_BOARD_OPTIONS:-} "$board_dir/COM1" \
    >"$board_dir/ready" 2>"$board_dir/log" &
  board=$!
  trap 'kill "$board" 2>/dev/null || true; wait "$board" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    [ -s "$board_dir/ready" ] && break
    kill -0 "$board" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$board_dir/ready" ]; then
    echo "run: the virtual board did not start; its messages:" >&2
    sed 's/^/  /' "$board_dir/log" >&2
    exit 1
  fi
  export SIM_CRC32_PORT="$board_dir/COM1"
  echo "run: the FPGA stage uses a virtual board on build/board/COM1${SIM_CRC32_BOARD_OPTIONS:+ ($SIM_CRC32_BOARD_OPTIONS)} (SIM_CRC32_PORT names a real board's port)" >&2
fi

status=0
"$root/build/release/sim_crc32" "$@" || status=$?
if [ -n "${board:-}" ]; then
  if [ -s "$board_dir/log" ]; then
    echo "run: the virtual board's log (build/board/log):" >&2
    sed 's/^/  /' "$board_dir/log" >&2
  else
    echo "run: the virtual board logged no exchange (none was finished)" >&2
  fi
fi
exit "$status"

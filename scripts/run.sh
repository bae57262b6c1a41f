#!/usr/bin/env bash
# Builds sim_crc32 and runs it on rand10mb.bin in the project folder, making 10 MiB of random data first if there is none.
# The FPGA stage talks to a virtual board on a pseudo-terminal, unless SIM_CRC32_PORT already names a real board's port.
# Its arguments go to the program (bash scripts/run.sh +locate); SIM_CRC32_BOARD_OPTIONS gives the virtual board
# options of its own (SIM_CRC32_BOARD_OPTIONS=--fault=flip-at=20000). The board's link and log stay in build/board.
# Standard output is the program's alone; this script's own lines go to standard error.
# Under a closed pipe (bash scripts/run.sh 2>&1 | head -3) it ends as the program does: its own lines are lost, not
# fatal, and the status is the program's.
set -euo pipefail
trap '' PIPE
root=$(cd "$(dirname "$0")/.." && pwd)
# What a first build takes, told only when the program or the board has never been built.
first_build_note="the first build takes some 6 s on 15 cores, 20 s on two"

# One line of this script's own on standard error; a reader that has gone loses it.
say() { echo "run: $*" >&2 2>/dev/null || true; }
# Lines of another's, indented, on standard error: show_indented FILE
show_indented() { sed 's/^/  /' "$1" >&2 2>/dev/null || true; }

"$root/scripts/setup.sh" run
if [ ! -x "$root/build/release/sim_crc32" ] || [ ! -x "$root/build/release/virtual_board/virtual_board" ]; then
  say "building sim_crc32 and the virtual board in build/release ($first_build_note)"
fi
# Only the program and the board: a new tree leaves the tests and benchmarks (and their tools) out.
"$root/scripts/build.sh" "$root/build/release" --target program_and_board \
  --if-new -DSIM_CRC32_TESTS=OFF --if-new -DSIM_CRC32_BENCHMARKS=OFF

cd "$root"
if [ ! -e rand10mb.bin ]; then
  say "writing 10 MiB of random bytes to rand10mb.bin"
  head -c 10485760 /dev/urandom > rand10mb.bin
fi

board_dir="$root/build/board"
if [ -n "${SIM_CRC32_PORT:-}" ]; then
  say "the FPGA stage uses $SIM_CRC32_PORT, as SIM_CRC32_PORT says (unset it to use the virtual board)"
else
  . "$root/scripts/board_run.sh"
  mkdir -p "$board_dir"
  board='' board_link="$board_dir/COM1" board_ready="$board_dir/ready" board_log="$board_dir/log"
  trap 'kill "$board" 2>/dev/null || true; wait "$board" 2>/dev/null || true' EXIT
  # Word splitting is wanted here: the variable holds options as a shell command line writes them.
  # shellcheck disable=SC2086
  start_board run "$root/build/release/virtual_board/virtual_board" ${SIM_CRC32_BOARD_OPTIONS:-}
  export SIM_CRC32_PORT="$board_dir/COM1"
  say "the FPGA stage uses a virtual board on build/board/COM1${SIM_CRC32_BOARD_OPTIONS:+ ($SIM_CRC32_BOARD_OPTIONS)} (SIM_CRC32_PORT names a real board's port)"
fi

status=0
"$root/build/release/sim_crc32" "$@" || status=$?
if [ -n "${board:-}" ]; then
  if [ -s "$board_dir/log" ]; then
    say "the virtual board's log (build/board/log):"
    show_indented "$board_dir/log"
  else
    say "the virtual board logged no exchange (none was finished)"
  fi
fi
exit "$status"

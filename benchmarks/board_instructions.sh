#!/usr/bin/env bash
# Counts the virtual board's instructions under callgrind, which stays put where times wander, over the exchanges of
# one whole run of sim_crc32: board_instructions.sh [VIRTUAL_BOARD [CLOCKS_PER_BIT]] (defaults: the release build's,
# built first; 3 clocks per bit).
# Slowed some fifty times under callgrind, the board answers sim_crc32 too late, and the program's next exchange
# can then run into the quiet span that closes the last: the figure would be of a run that went otherwise. So the
# run's two exchanges are played here at the board's own pace: each header (CRC-32's, then CRC-16's, as
# crc_parameters.h and wire_format.h make them), the same 51,200 data bytes, a quiet line for the closing break,
# and the answer awaited before the next.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/board_run.sh"
# valgrind comes with the build group.
"$root/scripts/setup.sh" build
if [ $# -lt 1 ]; then
  echo "board_instructions: building the virtual board in build/release" >&2
  "$root/scripts/build.sh" "$root/build/release" --target virtual_board \
    --if-new -DSIM_CRC32_TESTS=OFF --if-new -DSIM_CRC32_BENCHMARKS=OFF
fi
board_binary=$(realpath "${1:-$root/build/release/virtual_board/virtual_board}")
clocks_per_bit=${2:-3}

work=$(mktemp -d)
board=
trap '[ -z "$board" ] || kill "$board" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
head -c 51200 /dev/urandom >"$work/data"
valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/callgrind" "$board_binary" \
  --clocks-per-bit="$clocks_per_bit" "$work/board" >"$work/ready" 2>"$work/board.log" &
board=$!
# Under callgrind the board takes far longer to start than start_board waits.
if ! wait_until 60 "$board" test -s "$work/ready"; then
  echo "board_instructions: the virtual board did not start:" >&2
  cat "$work/board.log" "$work/callgrind" >&2
  exit 1
fi
exec 3<>"$work/board"
for header in '\x04\xC1\x1D\xB7\xFF\xFF\xFF\xFF' '\x10\x21\x00\x00\xFF\xFF\x00\x00'; do
  printf "$header" >&3
  cat "$work/data" >&3
  if [ "$(timeout 120 head -c 4 <&3 | wc -c)" -ne 4 ]; then
    echo "board_instructions: no answer from the board:" >&2
    cat "$work/board.log" >&2
    exit 1
  fi
done
exec 3>&-
kill -TERM "$board"
wait "$board" || true
board=
if [ "$(grep -c '51200 data bytes, result' "$work/board.log")" -ne 2 ]; then
  echo "board_instructions: the board did not log two whole exchanges of 51,200 data bytes:" >&2
  cat "$work/board.log" >&2
  exit 1
fi
count=$(sed -n 's/.*Collected : //p' "$work/callgrind")
echo "callgrind: virtual board, a whole run's two exchanges at $clocks_per_bit clocks per bit: $count instructions" \
  "($((count / 1000000)) M)"
printf '| callgrind | instructions |\n|---|---:|\n| the virtual board, a whole run'"'"'s two exchanges at %s clocks per bit | %s M |\n' \
  "$clocks_per_bit" "$((count / 1000000))" | python3 "$root/benchmarks/doc_table.py" board_instructions.sh

#!/usr/bin/env bash
# What +locate costs against a virtual board, fault by fault: its exchanges and data bytes as the board logged them,
# its time there, and the estimate for a real 115,200-baud line (0.614 s an exchange plus 86.8 us a byte):
# locate_run.sh [SIM_CRC32 [VIRTUAL_BOARD]] (defaults: the release build's, built first).
# A run that does not name the byte the fault changes is no figure: the benchmark fails with its messages. The
# figures also go to docs/benchmarks.md's table (benchmarks/doc_table.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/board_run.sh"
[ $# -ge 2 ] || build_program_and_board locate_run
program=$(realpath "${1:-$root/build/release/sim_crc32}")
board_binary=$(realpath "${2:-$root/build/release/virtual_board/virtual_board}")

make_work_dir
stop_board() {
  if [ -n "$board" ]; then
    kill "$board" 2>/dev/null || true
    wait "$board" 2>/dev/null || true
    board=
  fi
}

# 51,200 random bytes; with a value and a place, that value first at that place (a lost XON/XOFF byte there).
make_data() {
  python3 - "$work/rand10mb.bin" "$@" <<'EOF'
import random, sys
data = bytearray(random.Random(7).randbytes(51200))
if len(sys.argv) > 2:
    value, at = int(sys.argv[2], 16), int(sys.argv[3])
    for i in range(at):
        if data[i] == value:
            data[i] ^= 0x80
    data[at] = value
open(sys.argv[1], "wb").write(data)
EOF
}

printf '%-28s %9s %11s %13s %11s %8s\n' "fault" exchanges "data bytes" "virtual board" "real line" "a pair"
rows="$work/rows"
: >"$rows"
# One case: the board's fault, the byte it changes (from 0), and for a lost byte its value.
run_case() {
  local fault=$1 culprit=$2 value=${3:-}
  if [ -n "$value" ]; then make_data "$value" "$culprit"; else make_data; fi
  start_board locate_run "$board_binary" "--fault=$fault"
  local start status=0
  start=$(date +%s%N)
  (cd "$work" && SIM_CRC32_PORT="$work/board" "$program" +locate >/dev/null 2>"$work/errors") || status=$?
  local ms=$((($(date +%s%N) - start) / 1000000))
  stop_board
  local bytes
  bytes=$(echo $((culprit + 1)) | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
  if [ "$status" -ne 2 ] || [ "$(grep -c "first differs from the reference's after $bytes byte" "$work/errors")" -ne 2 ]; then
    echo "locate_run: --fault=$fault did not name byte $culprit for both pairs (status $status):" >&2
    cat "$work/errors" >&2
    exit 1
  fi
  # The stage's own two exchanges are not the search's.
  tail -n +3 "$work/board.log" | sed -n 's/.*, \([0-9]*\) data bytes.*/\1/p' |
    awk -v name="$fault at byte $culprit" -v fault="$fault" -v at="$culprit" -v ms="$ms" -v rows="$rows" '
      { exchanges++; bytes += $1 }
      END {
        line = exchanges * 0.614 + bytes * 86.8e-6
        printf "%-28s %9d %11d %11.1f s %9.1f s %6.1f s\n", name, exchanges, bytes, ms / 1000, line, line / 2
        printf "| `--fault=%s`, byte %d | %d | %d | %.1f s | %.1f s |\n", fault, at, exchanges, bytes, ms / 1000,
          line / 2 >>rows
      }'
}

run_case drop=13 100 13
run_case drop=13 25600 13
run_case drop=13 40000 13
run_case drop=13 51199 13
run_case flip-at=100 100
run_case flip-at=25600 25600
run_case flip-at=51100 51100
echo "(both pairs of each run; data bytes as the board received them, without those it lost)"
{
  echo "| \`+locate\` against the board's fault, at the byte it changes; both pairs | exchanges | data bytes | virtual board | a real line, a pair |"
  echo "|---|---:|---:|---:|---:|"
  cat "$rows"
} | python3 "$root/benchmarks/doc_table.py" locate_run.sh

#!/usr/bin/env bash
# What +locate costs against a virtual board, fault by fault, beside its floor: its exchanges and data bytes as the
# board logged them, what each guard took, its time there, and the cost on a real 115,200-baud line (0.614 s an
# exchange plus 86.8 us a byte, computed from the counts, so that no figure depends on this machine's speed):
# locate_run.sh [SIM_CRC32 [VIRTUAL_BOARD]] (defaults: the release build's, built first). With LOCATE_BEFORE=PATH
# another sim_crc32 runs each case too, for its ratio beside. The table also goes to docs/locate.md
# (benchmarks/doc_table.py).
# A run that does not name the byte the fault changes is no figure: the benchmark fails with its messages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/board_run.sh"
take_program_and_board locate_run "$@"
before=${LOCATE_BEFORE:+$(realpath "$LOCATE_BEFORE")}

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
  python3 - "$work/rand10mb.bin" "$@" <<'PY'
import random, sys
data = bytearray(random.Random(7).randbytes(51200))
if len(sys.argv) > 2:
    value, at = int(sys.argv[2], 16), int(sys.argv[3])
    for i in range(at):
        if data[i] == value:
            data[i] ^= 0x80
    data[at] = value
open(sys.argv[1], "wb").write(data)
PY
}

# One run of a program against a board with the fault: its board log in $work/$3.log. Fails unless both pairs
# name the byte.
run_one() {
  local binary=$1 fault=$2 name=$3 culprit=$4
  start_board locate_run "$board_binary" "--fault=$fault"
  local start status=0
  start=$(date +%s%N)
  (cd "$work" && SIM_CRC32_PORT="$work/board" "$binary" +locate >/dev/null 2>"$work/errors") || status=$?
  echo $((($(date +%s%N) - start) / 1000000)) >"$work/$name.ms"
  stop_board
  cp "$work/board.log" "$work/$name.log"
  local bytes
  bytes=$(echo $((culprit + 1)) | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
  if [ "$status" -ne 2 ] || [ "$(grep -c "first differs from the reference's after $bytes byte" "$work/errors")" -ne 2 ]; then
    echo "locate_run: $binary with --fault=$fault did not name byte $culprit for both pairs (status $status):" >&2
    cat "$work/errors" >&2
    exit 1
  fi
}

rows="$work/rows"
: >"$rows"
# One case: the board's fault, the byte it changes (from 0), its kind, and for a lost byte its value.
run_case() {
  local fault=$1 culprit=$2 kind=$3 value=${4:-}
  if [ -n "$value" ]; then make_data "$value" "$culprit"; else make_data; fi
  run_one "$program" "$fault" after "$culprit"
  if [ -n "$before" ]; then run_one "$before" "$fault" before "$culprit"; fi
  python3 - "$work" "$fault" "$culprit" "$kind" "${before:+1}" >>"$rows" <<'PY'
import sys
work, fault, culprit, kind, before = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
total, per_exchange, per_byte = 51200, 0.614, 86.8e-6

def cost(exchanges, data):
    return exchanges * per_exchange + data * per_byte

# The floor: one exchange a halving of chained ranges, which sends the data about once, for the byte found.
lo, hi, floor_exchanges, floor_bytes = 0, total, 0, 0
while hi - lo > 1:
    mid = lo + (hi - lo) // 2
    floor_exchanges += 1
    floor_bytes += mid - lo
    if culprit < mid:
        hi = mid
    else:
        lo = mid
floor = cost(floor_exchanges, floor_bytes)

def exchanges(name):
    """Every exchange the board logged, as (its header, data bytes)."""
    found = []
    for line in open(f"{work}/{name}.log"):
        if " data bytes" not in line or "header " not in line:
            continue
        fields = line.split("header ")[1].split(",")
        found.append(("".join(fields[0].split()), int(fields[1].split()[0])))
    return found

def measure(name):
    every = exchanges(name)
    stages, found = set(every[:2]), every[2:]  # the stage's own two are not the search's
    data = sum(count for _, count in found)
    # The guards, told from the exchanges: the whole exchange again (the stage's own header and data bytes), an
    # exchange of no data, and the rest beyond the floor (the position check, the confirming prefixes).
    repeat = [count for header, count in found if (header, count) in stages]
    empty = [count for _, count in found if count == 0]
    pair = cost(len(found), data) / 2
    return len(found), data, pair, len(repeat), sum(repeat), len(empty)

ex, data, pair, repeats, repeat_bytes, empties = measure("after")
ms = int(open(f"{work}/after.ms").read())
guards = cost(ex, data) / 2 - floor
repeat_cost = cost(repeats, repeat_bytes) / 2
row = [f"{fault}, byte {culprit:,}", kind, f"{floor_exchanges} / {floor_bytes:,}", f"{floor:.1f} s",
       f"{ex}", f"{data:,}", f"{repeat_cost:.1f} s", f"{guards - repeat_cost:.1f} s", f"{ms / 1000:.1f} s",
       f"{pair:.1f} s", f"**{pair / floor:.2f}**"]
if before:
    bex, bdata, bpair, _, _, _ = measure("before")
    row.append(f"{bpair / floor:.2f}")
print("| " + " | ".join(row) + " |")
PY
}

run_case drop=13 100 values 13
run_case drop=13 25600 values 13
run_case drop=13 40000 values 13
run_case drop=13 51199 values 13
run_case flip-at=100 100 position
run_case flip-at=25600 25600 position
run_case flip-at=51100 51100 position

header="| fault, the byte it changes | tied to | floor: exchanges / bytes, a pair | floor, real line | exchanges | data bytes | the repeat, a pair | the other guards, a pair | virtual board | real line, a pair | ratio to the floor |"
rule="|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
if [ -n "$before" ]; then header="$header before |"; rule="$rule---:|"; fi
table=$(printf '%s\n%s\n%s\n' "$header" "$rule" "$(cat "$rows")")
echo "$table"
echo "(exchanges and data bytes for both pairs of a run, the stage's own two exchanges left out; data bytes as the board received them, without those it lost)"
echo "$table" | python3 "$root/benchmarks/doc_table.py" locate_run.sh locate.md

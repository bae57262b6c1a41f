#!/usr/bin/env bash
# What further parameter sets cost: whole runs with +crc+sets=all +crc+random=16 against a virtual board, beside
# runs of the two sets alone, their exchanges and data bytes as the board logged them, and the estimate for a real
# 115,200-baud line (0.614 s an exchange plus 86.8 us a byte); the figures go to docs/benchmarks.md's table
# (benchmarks/doc_table.py):
# sets_run.sh [SIM_CRC32 [VIRTUAL_BOARD [RUNS]]] (defaults: the release build's, built first, 5 runs each).
# A run that does not end with status 0 is no figure: the benchmark fails with its messages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/board_run.sh"
take_program_and_board sets_run "$@"
runs=${3:-5}
further=(+crc+sets=all +crc+random=16)

make_work_dir
head -c 1048576 /dev/urandom >"$work/rand10mb.bin"
start_board sets_run "$board_binary"

# Runs the program RUNS times with the arguments given; prints the median time in ms, then the exchanges and data
# bytes of one run, as the board logged them.
timed_runs() {
  local times=() status logged before
  before=$(wc -l <"$work/board.log")
  for _ in $(seq "$runs"); do
    local start
    start=$(date +%s%N)
    status=0
    (cd "$work" && SIM_CRC32_PORT="$work/board" "$program" "$@" >/dev/null 2>"$work/errors") || status=$?
    times+=($((($(date +%s%N) - start) / 1000000)))
    if [ "$status" -ne 0 ]; then
      echo "sets_run: a run with '$*' ended with status $status:" >&2
      cat "$work/errors" >&2
      exit 1
    fi
  done
  logged=$(tail -n +"$((before + 1))" "$work/board.log" | sed -n 's/.*, \([0-9]*\) data bytes.*/\1/p')
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
  awk -v runs="$runs" '{ exchanges++; bytes += $1 } END { print exchanges / runs, bytes / runs }' <<<"$logged"
}

plain=$(timed_runs)
sets=$(timed_runs "${further[@]}")
{ read -r plain_ms; read -r plain_exchanges plain_bytes; } <<<"$plain"
{ read -r sets_ms; read -r sets_exchanges sets_bytes; } <<<"$sets"
if [ "$sets_exchanges" = "$plain_exchanges" ]; then
  echo "sets_run: '${further[*]}' ran no further set ($sets_exchanges exchanges, as the run's two sets)" >&2
  exit 1
fi

awk -v pm="$plain_ms" -v pe="$plain_exchanges" -v pb="$plain_bytes" \
  -v sm="$sets_ms" -v se="$sets_exchanges" -v sb="$sets_bytes" -v runs="$runs" -v args="${further[*]}" '
  function line(exchanges, bytes) { return exchanges * 0.614 + bytes * 86.8e-6 }
  BEGIN {
    sets = se - pe
    printf "| a whole run | exchanges | data bytes | virtual board, median of %d | a real line (estimate) |\n", runs
    printf "|---|---:|---:|---:|---:|\n"
    printf "| the run'"'"'s two sets | %d | %d | %.2f s | %.1f s |\n", pe, pb, pm / 1000, line(pe, pb)
    printf "| `%s` | %d | %d | %.2f s | %.1f s |\n", args, se, sb, sm / 1000, line(se, sb)
    printf "| each further set (of %d) | 1 | %d | %.2f s | %.1f s |\n", sets, (sb - pb) / sets,
      (sm - pm) / 1000 / sets, line(se - pe, sb - pb) / sets
  }' | tee /dev/stderr | "${PYTHON3:-python3}" "$root/benchmarks/doc_table.py" sets_run.sh

#!/usr/bin/env bash
# Times whole runs of sim_crc32 against a virtual board and counts its system calls per data byte:
# whole_run.sh [SIM_CRC32 [VIRTUAL_BOARD [RUNS]]] (defaults: the release build's, built first, 11 runs).
# A run that does not end with status 0 is no figure: the benchmark fails with its messages. The figures go to
# docs/benchmarks.md's table (benchmarks/doc_table.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/board_run.sh"
# strace, for the system calls, comes with the build group.
"$root/scripts/setup.sh" build
take_program_and_board whole_run "$@"
runs=${3:-11}

make_work_dir
head -c 1048576 /dev/urandom >"$work/rand10mb.bin"
start_board whole_run "$board_binary"

# One run of the program against the board, its messages kept; a failed run ends the benchmark.
run_once() {
  local status=0
  (cd "$work" && SIM_CRC32_PORT="$work/board" "$@" >/dev/null 2>"$work/errors") || status=$?
  if [ "$status" -ne 0 ]; then
    echo "whole_run: a run of ${1##*/} ended with status $status:" >&2
    cat "$work/errors" >&2
    exit 1
  fi
}

times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  run_once "$program"
  times+=($((($(date +%s%N) - start) / 1000000)))
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")
# The floor of a run: four breaks of 300 ms (quiet, break, quiet), each exchange's opening and closing one; the
# board answers as the closing break is lifted.
floor_ms=1200
echo "whole run, $runs runs: median $median ms, min $(head -1 <<<"$sorted") ms, max $(tail -1 <<<"$sorted") ms" \
  "($floor_ms ms of it are the floor: four breaks of 300 ms, each exchange's opening and closing one)"

# The program's own processor time in one run: its one-byte writes are most of the system time.
TIMEFORMAT='%U %S'
processor=$({ time run_once "$program"; } 2>&1)
read -r user system <<<"$processor"
echo "sim_crc32 in one run: $user s user, $system s system"

run_once strace -f -c -o "$work/calls" -e trace=write,poll,ppoll "$program"
calls=$(awk -v bytes=102400 '$NF ~ /^(write|poll|ppoll)$/ { printf "%s: %d calls, %.2f per data byte\n", $NF, $4, $4 / bytes }' \
  "$work/calls")
echo "$calls"

{
  echo "| a whole run against the virtual board, $runs runs | |"
  echo "|---|---:|"
  echo "| median | $median ms |"
  echo "| fastest, slowest | $(head -1 <<<"$sorted") ms, $(tail -1 <<<"$sorted") ms |"
  echo "| the floor: four breaks of 300 ms | $floor_ms ms |"
  echo "| the program's processor time in one run, user and system | $user s, $system s |"
  sed 's/^\([a-z]*\): \([0-9]*\) calls, \(.*\) per data byte$/| `\1` calls (strace -f -c) | \2, \3 a data byte |/' <<<"$calls"
} | "${PYTHON3:-python3}" "$root/benchmarks/doc_table.py" whole_run.sh

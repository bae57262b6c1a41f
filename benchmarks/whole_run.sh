#!/usr/bin/env bash
# Times whole runs of sim_crc32 against a virtual board and counts its system calls per data byte:
# whole_run.sh [SIM_CRC32 [VIRTUAL_BOARD [RUNS]]] (defaults: the release build's, 11 runs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/release/sim_crc32}")
board_binary=$(realpath "${2:-$root/build/release/virtual_board/virtual_board}")
runs=${3:-11}

work=$(mktemp -d)
trap 'kill "$board" 2>/dev/null || true; wait "$board" 2>/dev/null || true; rm -rf "$work"' EXIT
head -c 1048576 /dev/urandom >"$work/rand10mb.bin"
"$board_binary" "$work/board" >"$work/ready" 2>"$work/board.log" &
board=$!
for _ in $(seq 100); do [ -s "$work/ready" ] && break; sleep 0.05; done

times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  (cd "$work" && SIM_CRC32_PORT="$work/board" "$program" >/dev/null 2>&1) || true
  times+=($((($(date +%s%N) - start) / 1000000)))
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "whole run, $runs runs: median $(sed -n "$(((runs + 1) / 2))p" <<<"$sorted") ms," \
  "min $(head -1 <<<"$sorted") ms, max $(tail -1 <<<"$sorted") ms (1200 ms of it are the four breaks)"

if command -v strace >/dev/null; then
  (cd "$work" && SIM_CRC32_PORT="$work/board" strace -f -c -o "$work/calls" -e trace=write,poll,ppoll "$program" \
    >/dev/null 2>&1) || true
  awk -v bytes=102400 '$NF ~ /^(write|poll|ppoll)$/ { printf "%s: %d calls, %.2f per data byte\n", $NF, $4, $4 / bytes }' \
    "$work/calls"
fi

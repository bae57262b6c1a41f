#!/usr/bin/env bash
# Times whole runs of sim_crc32 against a virtual board directly on its pseudo-terminal and through ser2net
# (RFC 2217 on the loopback interface), interleaved, and prints the medians side by side, also into
# docs/benchmarks.md's table (benchmarks/doc_table.py).
# Usage: benchmarks/remote_run.sh [RUNS]   (default 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
. "$root/scripts/board_run.sh"
"$root/scripts/setup.sh" run remote
build_program_and_board remote_run
bin="$root/build/release"
make_work_dir

# Whether something listens on TCP port $1 (its hex form in the kernel's tables).
listening() {
  local hex
  hex=$(printf ':%04X' "$1")
  awk -v port="$hex" '$4 == "0A" && substr($2, length($2) - 4) == port { found = 1 } END { exit !found }' \
    /proc/net/tcp /proc/net/tcp6
}

head -c 60000 /dev/urandom > "$work/rand10mb.bin"
start_board remote_run "$bin/virtual_board/virtual_board"

port=
for _ in $(seq 20); do
  candidate=$((20000 + RANDOM % 30000))
  listening "$candidate" || { port=$candidate; break; }
done
[ -n "$port" ] || { echo "remote_run: no free port found" >&2; exit 1; }
cat > "$work/ser2net.yaml" <<EOF
connection: &board
  accepter: telnet(rfc2217),tcp,127.0.0.1,$port
  connector: serialdev,$work/board,115200n81,local,rtscts
  options:
    max-connections: 1
EOF
ser2net -n -c "$work/ser2net.yaml" > "$work/ser2net.log" 2>&1 &
pids+=($!)
wait_until 5 "${pids[-1]}" listening "$port" || { echo "remote_run: ser2net did not start" >&2; cat "$work/ser2net.log" >&2; exit 1; }

# Seconds a run takes with SIM_CRC32_PORT=$1; its output goes to $2. A run that ends with another status than
# $3 (0 with a board, 1 without) is no figure: it fails the benchmark.
time_run() {
  local start end status=0
  start=$(date +%s%N)
  (cd "$work" && SIM_CRC32_PORT="$1" "$bin/sim_crc32" > "$2" 2> "$2.errors") || status=$?
  end=$(date +%s%N)
  if [ "$status" -ne "$3" ]; then
    echo "remote_run: the run on $1 ended with status $status, not $3:" >&2
    cat "$2.errors" >&2
    return 1
  fi
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

direct=() remote=() alone=()
for i in $(seq "$runs"); do
  direct+=("$(time_run "$work/board" "$work/direct.out" 0)")
  remote+=("$(time_run "rfc2217://127.0.0.1:$port" "$work/remote.out" 0)")
  alone+=("$(time_run "$work/no_board" "$work/alone.out" 1)")
  cmp -s "$work/direct.out" "$work/remote.out" || {
    echo "remote_run: the run through ser2net printed something else:" >&2
    diff "$work/direct.out" "$work/remote.out" >&2 || true
    exit 1
  }
  echo "run $i: directly ${direct[-1]} s, through ser2net ${remote[-1]} s, without a board ${alone[-1]} s"
done

d=$(printf '%s\n' "${direct[@]}" | median)
r=$(printf '%s\n' "${remote[@]}" | median)
a=$(printf '%s\n' "${alone[@]}" | median)
printf '\nwhole run of sim_crc32, median of %d          seconds   per exchange\n' "$runs"
per_exchange() { awk -v run="$1" -v alone="$a" 'BEGIN { printf "%.3f", (run - alone) / 2 }'; }
printf '  directly on the pseudo-terminal      %9.3f   %9.3f\n' "$d" "$(per_exchange "$d")"
printf '  through ser2net (rfc2217://)         %9.3f   %9.3f\n' "$r" "$(per_exchange "$r")"
printf '  without a board (the other stages)   %9.3f\n' "$a"

{
  echo "| a whole run, median of $runs, interleaved | seconds | per exchange |"
  echo "|---|---:|---:|"
  echo "| directly on the pseudo-terminal | $(printf '%.3f' "$d") | $(per_exchange "$d") |"
  echo "| through ser2net on the loopback interface (\`rfc2217://\`) | $(printf '%.3f' "$r") | $(per_exchange "$r") |"
  echo "| without a board (the other stages) | $(printf '%.3f' "$a") | |"
} | python3 "$root/benchmarks/doc_table.py" remote_run.sh

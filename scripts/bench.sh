#!/usr/bin/env bash
# Builds and runs the benchmarks: medians of nanoseconds per byte from model_bench (Google Benchmark's options pass
# through), then each engine's instructions per byte under callgrind, which stay put where times wander; both
# tables also go to docs/benchmarks.md (benchmarks/doc_table.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" build
echo "bench: building the benchmarks in build/release (the first build takes a few minutes)" >&2
"$root/scripts/build.sh" "$root/build/release" --target model_bench --target engine_instructions --target gateware_instructions \
  -DSIM_CRC32_BENCHMARKS=ON --if-new -DSIM_CRC32_TESTS=OFF
bench="$root/build/release/benchmarks"
medians=$(mktemp)
counts=$(mktemp)
trap 'rm -f "$medians" "$counts"' EXIT
"$bench/model_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$medians" --benchmark_out_format=json "$@"
python3 - "$medians" <<'PY' | python3 "$root/benchmarks/doc_table.py" bench.sh
import json, sys
print("| Google Benchmark, median of 5 | time | per byte |")
print("|---|---:|---:|")
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        per_byte = f"{b['ns/byte']:.1f} ns" if "ns/byte" in b else ""
        print(f"| `{b['run_name']}` | {b['real_time']:.1f} {b['time_unit']} | {per_byte} |")
PY

# Instructions that callgrind counts in a run of engine_instructions: instructions ENGINE BYTES. The model stage
# counts inside crc_file_calc only, leaving out the writing of its file.
instructions() {
  local only=()
  [ "$1" = stage ] && only=(--toggle-collect='crc_file_calc*')
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "${only[@]}" "$bench/engine_instructions" "$1" "$2" \
    2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}
# A run over 10000 bytes less an empty run, so that start-up and set-up drop out.
echo
for engine in driver stage rtl; do
  per_byte=$((($(instructions "$engine" 10000) - $(instructions "$engine" 0)) / 10000))
  printf 'callgrind: %-6s %5d instructions per byte\n' "$engine" "$per_byte"
  echo "| \`$engine\`, per byte | $per_byte |" >>"$counts"
done
# The gateware's instructions a clock: a run of one whole exchange (gateware_instructions prints its clocks) less
# a run of none.
for clocks_per_bit in 3 104; do
  clocks=$("$bench/gateware_instructions" "$clocks_per_bit" 1 | cut -d' ' -f1)
  one=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bench/gateware_instructions" "$clocks_per_bit" 1 \
    2>&1 >/dev/null | sed -n 's/.*Collected : //p')
  none=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bench/gateware_instructions" "$clocks_per_bit" 0 \
    2>&1 >/dev/null | sed -n 's/.*Collected : //p')
  printf 'callgrind: gateware at %3d clocks per bit, %d instructions per clock\n' "$clocks_per_bit" \
    $(((one - none) / clocks))
  echo "| the gateware at $clocks_per_bit clocks per bit, per clock | $(((one - none) / clocks)) |" >>"$counts"
done
{
  echo "| callgrind | instructions |"
  echo "|---|---:|"
  cat "$counts"
} | python3 "$root/benchmarks/doc_table.py" bench.sh+callgrind

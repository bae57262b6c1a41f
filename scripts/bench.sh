#!/usr/bin/env bash
# Builds and runs the benchmarks: medians of nanoseconds per byte from model_bench (Google Benchmark's options pass
# through), then each engine's instructions per byte under callgrind, which stay put where times wander.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" build
echo "bench: building the benchmarks in build/release (the first build takes a few minutes)" >&2
"$root/scripts/build.sh" "$root/build/release" --target model_bench --target engine_instructions --target gateware_instructions \
  -DSIM_CRC32_BENCHMARKS=ON --if-new -DSIM_CRC32_TESTS=OFF
bench="$root/build/release/benchmarks"
"$bench/model_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"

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
  printf 'callgrind: %-6s %5d instructions per byte\n' "$engine" \
    $((($(instructions "$engine" 10000) - $(instructions "$engine" 0)) / 10000))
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
done

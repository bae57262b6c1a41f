#!/usr/bin/env bash
# Builds and runs the benchmarks of the model stage and prints their figures, then a table of the engines' speeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" >/dev/null
bench="$root/build/release/benchmarks"
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
"$bench/model_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$figures" --benchmark_out_format=csv "$@"

# Instructions per byte under callgrind: a run over 10000 bytes less an empty run.
instructions() {
  local empty full
  empty=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bench/engine_instructions" "$1" 0 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p')
  full=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bench/engine_instructions" "$1" 10000 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p')
  echo $(((full - empty) / 10000))
}
ir_driver=$(instructions driver)
ir_hand=$(instructions hand)
ir_rtl=$(instructions rtl)

# Medians of nanoseconds per byte, one engine a line, each against the hand model through the driver and
# through the protocol code it shares with the RTL.
awk -F, -v ir_driver="$ir_driver" -v ir_hand="$ir_hand" -v ir_rtl="$ir_rtl" '
  /^name,/ { for (i = 1; i <= NF; ++i) if ($i == "\"ns_per_byte\"") col = i; next }
  col && /_median"/ { name = $1; gsub(/"|_median|\/manual_time/, "", name); ns[name] = $col }
  END {
    split("BM_crc32_byte_out BM_hand_byte_out BM_rtl_byte_out BM_icarus_testbench", order, " ")
    what["BM_crc32_byte_out"] = "hand model, the program'"'"'s driver"
    what["BM_hand_byte_out"] = "hand model, shared protocol code"
    what["BM_rtl_byte_out"] = "verilated RTL (-O3), shared protocol code"
    what["BM_icarus_testbench"] = "RTL under Icarus, its test bench"
    ir["BM_crc32_byte_out"] = ir_driver
    ir["BM_hand_byte_out"] = ir_hand
    ir["BM_rtl_byte_out"] = ir_rtl
    driver = ns["BM_crc32_byte_out"]
    hand = ns["BM_hand_byte_out"]
    printf "\n%-42s %12s %14s %14s %14s\n", "engine (median of 5)", "ns per byte", "x driver", "x shared", "instr per byte"
    for (k = 1; k <= 4; ++k) {
      n = order[k]
      if (!(n in ns)) continue
      printf "%-42s %12.1f %14s %14s %14s\n", what[n], ns[n], driver ? sprintf("%.1f", ns[n] / driver) : "-",
             hand ? sprintf("%.1f", ns[n] / hand) : "-", (n in ir) ? ir[n] : "-"
    }
  }' "$figures"

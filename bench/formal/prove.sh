#!/usr/bin/env bash
# Proves one gateware property set for every reachable state: BMC from power-up, then k-induction (yosys + yosys-smtbmc).
# Usage: prove.sh PROOF [SOURCE_ROOT [WORK_DIR]]   or   prove.sh --list
#   PROOF        one of the table below: framer, receiver[_104], transmitter[_104], break[_104], engine, board[_104]
#   --list       prints the table's proofs, one a line (CMake registers a test for each)
#   SOURCE_ROOT  tree holding rtl/ and bench/formal/ (default: this checkout; the mutation check passes a scratch copy)
# Exit status: 0 proven, 1 a property fails, 2 the tools could not run.
# Environment: YOSYS, YOSYS_SMTBMC and SMT_SOLVER (default z3; Debian 12's boolector 1.5 is too old for
# yosys-smtbmc) override the tools.
set -uo pipefail

if [ "${1:-}" = --list ]; then
  sed -n 's/^  \([a-z0-9_]*\)) *top=.*/\1/p' "$0"
  exit 0
fi
proof=${1:?usage: prove.sh PROOF [SOURCE_ROOT [WORK_DIR]]}
root=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
work=${3:-}
yosys=${YOSYS:-yosys}
smtbmc=${YOSYS_SMTBMC:-yosys-smtbmc}
solver=${SMT_SOLVER:-z3}

rtl=$root/rtl
formal=$root/bench/formal
# The whole board's files, as rtl/sources.txt lists them.
board_files=$(sed -n "/^[^#]/s|^|$root/|p" "$rtl/sources.txt" | tr '\n' ' ')
# Each proof: top module, clocks per bit (empty: none), induction depth, base-case depth, files. The property files
# assert enough of each module's state for induction to close at a small depth; the base case checks at least as
# many steps from power-up (the framer's runs far enough to take a whole header and hand a byte to the engine).
case $proof in
  framer)          top=crc_framer          clks=    depth=4  base=20 files="$rtl/crc_framer.v" ;;
  receiver)        top=uart_rx             clks=4   depth=4  base=4  files="$rtl/uart_rx.v" ;;
  receiver_104)    top=uart_rx             clks=104 depth=4  base=4  files="$rtl/uart_rx.v" ;;
  transmitter)     top=uart_tx             clks=4   depth=4  base=4  files="$rtl/uart_tx.v" ;;
  transmitter_104) top=uart_tx             clks=104 depth=4  base=4  files="$rtl/uart_tx.v" ;;
  break)           top=line_break          clks=4   depth=4  base=4  files="$rtl/line_break.v" ;;
  break_104)       top=line_break          clks=104 depth=4  base=4  files="$rtl/line_break.v" ;;
  engine)          top=engine_ready_check  clks=    depth=12 base=12 files="$formal/engine_ready_check.v $rtl/crc32_sync8.v" ;;
  board)           top=crc_board           clks=4   depth=10 base=10 files="$board_files" ;;
  board_104)       top=crc_board           clks=104 depth=10 base=10 files="$board_files" ;;
  *) echo "prove.sh: unknown proof '$proof'" >&2; exit 2 ;;
esac

if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
model=$work/$proof.smt2

script="read_verilog -formal -I $formal $files;"
[ -n "$clks" ] && script+=" chparam -set CLKS_PER_BIT $clks $top;"
script+=" prep -top $top; async2sync; dffunmap; write_smt2 -wires $model"
if ! "$yosys" -q -l "$work/$proof.yosys.log" -p "$script" >/dev/null 2>&1; then
  echo "$proof: yosys failed; see its log:" >&2
  tail -n 20 "$work/$proof.yosys.log" >&2
  exit 2
fi

# Runs one smtbmc step to the given depth; 0 passed, 1 failed (a counterexample), 2 anything else.
# (--unroll: without it z3 spends some 10 s on the board's first step alone.)
run_step() {
  local name=$1 steps=$2
  shift 2
  local log=$work/$proof.$name.log
  "$smtbmc" -s "$solver" --presat --unroll "$@" -t "$steps" "$model" >"$log" 2>&1
  local status=$?
  if [ $status -eq 0 ] && grep -q "Status: PASSED" "$log"; then
    return 0
  elif grep -q "Status: FAILED" "$log"; then
    echo "$proof: $name FAILED at depth $steps:" >&2
    grep -E "Assert failed|failed|Status" "$log" | head -n 8 >&2
    return 1
  else
    echo "$proof: $name did not run:" >&2
    tail -n 10 "$log" >&2
    return 2
  fi
}

start=$(date +%s%N)
run_step base "$base" || exit $?
run_step induction "$depth" -i || exit $?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
printf '%s: proven (%s, induction depth %s, base case %s steps, %s clocks per bit) in %d.%03d s\n' \
  "$proof" "$solver" "$depth" "$base" "${clks:-any}" \
  $((elapsed_ms / 1000)) $((elapsed_ms % 1000))

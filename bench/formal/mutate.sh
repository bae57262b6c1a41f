#!/usr/bin/env bash
# Mutation check of the gateware proofs: every planted fault in mutants.tsv must make its proof fail. Then one of
# them, planted in a whole copy of the project, must make the bitstream tests fail too: the copy builds both boards'
# bitstreams, reads them back and runs the gateware bench's cases on them (tests/gateware/bitstream_test.cpp).
# Usage: mutate.sh [TABLE]   Exit status: 0 when every fault is caught, 1 otherwise. Runs up to nproc proofs at once.
#        mutate.sh --plant-bitstream-fault DIR   copies the design into DIR with the bitstream's fault planted, for a
#        build that makes the faulty bitstreams itself (tests/hdl/CMakeLists.txt)
# Environment: CMAKE (default cmake) builds the copy; BITSTREAM_CASES names the bitstream tests built already
# against the faulty bitstreams (then no copy is built here); BITSTREAM_FAULT names the fault planted there by its
# description in the table (default: the one below; empty: no bitstream step); CLEAN_PROOFS=proven says that each
# proof was shown to hold on the unchanged design already (the gateware_proof_* tests, which ctest runs first), so
# they are not run again here.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
plant_only=
if [ "${1:-}" = --plant-bitstream-fault ]; then
  plant_only=${2:?usage: mutate.sh --plant-bitstream-fault DIR}
  set --
fi
table=${1:-$here/mutants.tsv}
jobs=$(nproc)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Copies the design into a fresh tree under the scratch directory and prints its path.
fresh_tree() {
  local tree=$scratch/$1
  mkdir -p "$tree/bench"
  cp -r "$root/rtl" "$tree/"
  cp -r "$root/bench/formal" "$tree/bench/"
  echo "$tree"
}

failed=0
bitstream_fault=${BITSTREAM_FAULT-a header taken before the first break since configuration}
runs=()  # "PROOF TREE" for each proof to run; the mutants' trees end in mutant-N

# A proof that fails on the design as it is would "catch" every fault planted for it.
if [ "${CLEAN_PROOFS:-}" != proven ] && [ -z "$plant_only" ]; then
  for proof in $(grep -v '^#' "$table" | cut -f1 | sort -u); do
    runs+=("$proof $(fresh_tree "clean-$proof")")
  done
fi

# Replaces TEXT (\n stands for a line break) by REPLACEMENT in TREE/FILE; it must occur there exactly once.
# plant TREE FILE TEXT REPLACEMENT WHAT
plant() {
  local tree=$1 file=$2 text=${3//\\n/$'\n'} replacement=${4//\\n/$'\n'} what=$5
  local content rest
  content=$(<"$tree/$file")
  rest=${content#*"$text"}
  if [[ $rest == "$content" ]]; then
    echo "$what: its text is not in $file"
    return 1
  elif [[ $rest == *"$text"* ]]; then
    echo "$what: its text occurs more than once in $file"
    return 1
  fi
  printf '%s\n' "${content/"$text"/"$replacement"}" >"$tree/$file"
}

n=0
bitstream_plant=()
declare -A what_of
while IFS=$'\t' read -r proof file text replacement what; do
  [[ -z $proof || $proof == \#* ]] && continue
  n=$((n + 1))
  what_of[$n]=$what
  if [[ $what == "$bitstream_fault" ]]; then
    bitstream_plant=("$file" "$text" "$replacement")
  fi
  [ -n "$plant_only" ] && continue
  tree=$(fresh_tree "mutant-$n")
  plant "$tree" "$file" "$text" "$replacement" "fault $n ($what)" || { failed=1; continue; }
  runs+=("$proof $tree")
done <"$table"

if [ -n "$plant_only" ]; then
  [ ${#bitstream_plant[@]} -gt 0 ] || { echo "no fault \"$bitstream_fault\" in $table to plant" >&2; exit 1; }
  rm -rf "$plant_only"
  mkdir -p "$plant_only/bench"
  cp -r "$root/rtl" "$plant_only/"
  cp -r "$root/bench/formal" "$plant_only/bench/"
  plant "$plant_only" "${bitstream_plant[@]}" "the bitstream's fault" >&2 || exit 1
  exit 0
fi

# The bitstream step runs beside the proofs: a whole copy of the project with the fault planted, its bitstream
# tests built and run at 104 clocks per bit, as the boards are flashed. Its status: 0 the tests failed (caught),
# 1 they passed, 2 the copy did not build.
bitstream_step() {
  local tree=$scratch/bitstream
  mkdir -p "$tree"
  if [ -n "${BITSTREAM_CASES:-}" ]; then
    "$BITSTREAM_CASES" --gtest_brief=1 --gtest_filter='*_at_104' >"$tree/cases.log" 2>&1 && return 1
    grep -q '^\[  FAILED  \] .*_at_104' "$tree/cases.log" || return 2
    return 0
  fi
  tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=./rand10mb.bin -cf - . | tar -C "$tree" -xf -
  plant "$tree" "${bitstream_plant[@]}" "the bitstream's fault" || return 2
  "$cmake" -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release -DSIM_CRC32_BENCHMARKS=OFF >"$tree/log" 2>&1 &&
    "$cmake" --build "$tree/build" -j "$jobs" --target bitstream_tests >>"$tree/log" 2>&1 || return 2
  "$tree/build/tests/bitstream_tests" --gtest_brief=1 --gtest_filter='*_at_104' >"$tree/cases.log" 2>&1 && return 1
  grep -q '^\[  FAILED  \] .*_at_104' "$tree/cases.log" || return 2
  return 0
}
cmake=${CMAKE:-cmake}
bitstream_pid=
if [ -n "$bitstream_fault" ]; then
  if [ ${#bitstream_plant[@]} -eq 0 ]; then
    echo "no fault \"$bitstream_fault\" in $table to plant in the bitstream"
    failed=1
  else
    bitstream_step &
    bitstream_pid=$!
  fi
fi

# Each run leaves its exit status in TREE/status and its output in TREE/log.
printf '%s\n' "${runs[@]}" | xargs -P "$jobs" -L 1 bash -c \
  '"$0" "$1" "$2" "$2/work" >"$2/log" 2>&1; echo $? >"$2/status"' "$here/prove.sh"

caught=0
for run in "${runs[@]}"; do
  read -r proof tree <<<"$run"
  status=$(cat "$tree/status" 2>/dev/null || echo 2)
  name=${tree##*/}
  if [[ $name == clean-* ]]; then
    if [ "$status" -ne 0 ]; then
      echo "proof $proof does not hold on the unchanged design:"
      sed 's/^/    /' "$tree/log"
      failed=1
    fi
    continue
  fi
  i=${name#mutant-}
  case $status in
    1)
      step=$(grep -oE '(base|induction) FAILED' "$tree/log" | head -n 1)
      echo "caught   fault $i in $proof ($step): ${what_of[$i]}"
      caught=$((caught + 1))
      ;;
    0)
      echo "MISSED   fault $i in $proof: ${what_of[$i]}"
      failed=1
      ;;
    *)
      echo "BROKEN   fault $i in $proof: the tools did not run on it (${what_of[$i]})"
      sed 's/^/    /' "$tree/log"
      failed=1
      ;;
  esac
done

echo "$caught of $n planted faults caught"

if [ -n "$bitstream_pid" ]; then
  wait "$bitstream_pid"
  case $? in
    0)
      echo "caught   in the bitstream: $bitstream_fault; the bitstream tests that failed:"
      grep '^\[  FAILED  \] .*_at_104' "$scratch/bitstream/cases.log" | sed 's/, where .*//; s/^/    /'
      ;;
    1)
      echo "MISSED   in the bitstream: $bitstream_fault (every bitstream test passed)"
      failed=1
      ;;
    *)
      echo "BROKEN   in the bitstream: the copy did not build or its tests did not run ($bitstream_fault)"
      tail -n 30 "$scratch/bitstream/log" "$scratch/bitstream/cases.log" 2>/dev/null | sed 's/^/    /'
      failed=1
      ;;
  esac
fi
[ $n -gt 0 ] || failed=1
exit $failed

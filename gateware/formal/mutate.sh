#!/usr/bin/env bash
# Mutation check of the gateware proofs: every planted fault in mutants.tsv must make its proof fail.
# Usage: mutate.sh [TABLE]   Exit status: 0 when every fault is caught, 1 otherwise. Runs up to nproc proofs at once.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
table=${1:-$here/mutants.tsv}
jobs=$(nproc)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Copies the design into a fresh tree under the scratch directory and prints its path.
fresh_tree() {
  local tree=$scratch/$1
  mkdir -p "$tree"
  cp -r "$root/gateware" "$root/rtl" "$tree/"
  echo "$tree"
}

failed=0
runs=()  # "PROOF TREE" for each proof to run; the mutants' trees end in mutant-N

# A proof that fails on the design as it is would "catch" every fault planted for it.
for proof in $(grep -v '^#' "$table" | cut -f1 | sort -u); do
  runs+=("$proof $(fresh_tree "clean-$proof")")
done

n=0
declare -A what_of
while IFS=$'\t' read -r proof file text replacement what; do
  [[ -z $proof || $proof == \#* ]] && continue
  n=$((n + 1))
  what_of[$n]=$what
  text=${text//\\n/$'\n'}
  replacement=${replacement//\\n/$'\n'}
  tree=$(fresh_tree "mutant-$n")
  content=$(<"$tree/$file")
  rest=${content#*"$text"}
  if [[ $rest == "$content" ]]; then
    echo "fault $n ($what): its text is not in $file"
    failed=1
    continue
  elif [[ $rest == *"$text"* ]]; then
    echo "fault $n ($what): its text occurs more than once in $file"
    failed=1
    continue
  fi
  printf '%s\n' "${content/"$text"/"$replacement"}" >"$tree/$file"
  runs+=("$proof $tree")
done <"$table"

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
[ $n -gt 0 ] || failed=1
exit $failed

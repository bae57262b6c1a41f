#!/usr/bin/env bash
# Mutation check of the gateware proofs: every planted fault in mutants.tsv must make its proof fail.
# Usage: mutate.sh [TABLE]   Exit status: 0 when every fault is caught, 1 otherwise.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
table=${1:-$here/mutants.tsv}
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
# A proof that fails on the design as it is would "catch" every fault planted for it.
for proof in $(grep -v '^#' "$table" | cut -f1 | sort -u); do
  if ! "$here/prove.sh" "$proof" "$(fresh_tree "clean-$proof")" >/dev/null 2>&1; then
    echo "proof $proof fails on the unchanged design"
    failed=1
  fi
done
[ $failed -eq 0 ] || exit 1

n=0
caught=0
while IFS=$'\t' read -r proof file text replacement what; do
  [[ -z $proof || $proof == \#* ]] && continue
  n=$((n + 1))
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

  "$here/prove.sh" "$proof" "$tree" "$tree/work" >"$tree/log" 2>&1
  status=$?
  case $status in
    1)
      step=$(grep -oE '(base|induction) FAILED' "$tree/log" | head -n 1)
      echo "caught   fault $n in $proof ($step): $what"
      caught=$((caught + 1))
      ;;
    0)
      echo "MISSED   fault $n in $proof: $what"
      failed=1
      ;;
    *)
      echo "BROKEN   fault $n in $proof: the tools did not run on it ($what)"
      sed 's/^/    /' "$tree/log"
      failed=1
      ;;
  esac
done <"$table"

echo "$caught of $n planted faults caught"
[ $n -gt 0 ] || failed=1
exit $failed

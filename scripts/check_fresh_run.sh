#!/usr/bin/env bash
# Checks that the run command works on a fresh machine: clones this repository's committed HEAD into a scratch
# folder and runs `bash scripts/run.sh` there with every package that its own set-up group does not install hidden
# (../shared/tools/without-packages, as root), so that a run that quietly needs the tests' or the gateware's
# tools fails here. Its output goes to build/check_fresh_run.log; the status is run.sh's.
# check_fresh_run.sh --hidden prints the packages it would hide, one a line, and does nothing else.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Whether a word is among the rest: no pipe into 'grep -q', whose early exit fails the pipe under pipefail.
listed() { local word; for word in "${@:2}"; do [ "$word" = "$1" ] && return 0; done; return 1; }
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
# Installed packages of the other groups that the run's group does not name.
mapfile -t own < <("$root/scripts/setup.sh" --list run)
hidden=()
while IFS= read -r package; do
  listed "$package" "${own[@]}" && continue
  installed "$package" || continue
  hidden+=("$package")
done < <("$root/scripts/setup.sh" --list build fpga remote fuzz windows | sort -u)
if [ "${1:-}" = --hidden ]; then
  printf '%s\n' "${hidden[@]}"
  exit 0
fi

without="$root/../shared/tools/without-packages"
[ -x "$without" ] || { echo "check_fresh_run: $without is missing" >&2; exit 2; }

log="$root/build/check_fresh_run.log"
mkdir -p "$root/build"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
commit=$(git -C "$root" rev-parse HEAD)
git clone -q --no-checkout "$root" "$scratch/sim_crc32"
git -C "$scratch/sim_crc32" checkout -q "$commit"

echo "check_fresh_run: scripts/run.sh of $(git -C "$root" rev-parse --short HEAD) on a fresh clone, hiding ${hidden[*]}"
start=$(date +%s)
status=0
(cd "$scratch/sim_crc32" && "$without" "${hidden[@]}" -- bash scripts/run.sh) </dev/null >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "check_fresh_run: scripts/run.sh failed with status $status on a fresh clone (log: $log):" >&2
  sed 's/^/  /' "$log" >&2
  exit 1
fi
echo "check_fresh_run: scripts/run.sh passed on a fresh clone in $(($(date +%s) - start)) s (log: $log)"

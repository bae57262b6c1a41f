#!/usr/bin/env bash
# Checks that the run command works on a fresh machine: clones this repository's committed HEAD into a scratch
# folder and runs `bash scripts/run.sh` there with every package that its own set-up group does not install hidden
# (../shared/tools/without-packages, as root), and every package that those brought in and the run's group does
# not, so that a run that quietly needs the tests' or the gateware's tools fails here. Its output goes to build/check_fresh_run.log; the status is run.sh's.
# check_fresh_run.sh --hidden prints the packages it would hide, one a line, and does nothing else.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The installed packages that packages need, themselves included: what a set-up that installs them brings in. A
# metapackage (libboost-dev, imagemagick, wine32:i386) holds no files itself; what it brought in does.
installed_closure() {
  [ $# -gt 0 ] || return 0
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances "$@" 2>/dev/null | sed -n '/^[^ <]/p' | sort -u
}
# No pipe into 'grep -q', whose early exit fails the pipe under pipefail.
is_installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
# A package that every Debian system has (essential, or of priority required or important) is no group's to hide.
is_base() {
  local fields
  fields=$(dpkg-query -W -f='${Essential} ${Priority}' "$1" 2>/dev/null) || return 1
  case $fields in yes*|*required|*important) return 0 ;; *) return 1 ;; esac
}

# Installed packages of the other groups, and what they brought in, that the run's group and what it brings in
# do not name.
mapfile -t own < <("$root/scripts/setup.sh" --list run)
declare -A needed=()
for package in "${own[@]}"; do needed[$package]=1; done
# shellcheck disable=SC2046  # the installed ones of the group's packages, as words
while IFS= read -r package; do needed[$package]=1; done < <(installed_closure $(for p in "${own[@]}"; do is_installed "$p" && echo "$p"; done))
others=()
while IFS= read -r package; do
  [ -n "${needed[$package]:-}" ] && continue
  is_installed "$package" && others+=("$package")
done < <("$root/scripts/setup.sh" --list build fpga remote fuzz windows | sort -u)
hidden=()
while IFS= read -r package; do
  [ -n "${needed[$package]:-}" ] && continue
  is_installed "$package" && ! is_base "$package" && hidden+=("$package")
done < <({ printf '%s\n' "${others[@]}"; installed_closure "${others[@]}"; } | sort -u)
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
# The tool runs a few programs for each of the packages' thousands of files: in the C locale, for which none of
# them loads a locale; run.sh keeps this environment's.
if [ -n "${LC_ALL+set}" ]; then
  run_locale=(env "LC_ALL=$LC_ALL")
else
  run_locale=(env -u LC_ALL)
fi
(cd "$scratch/sim_crc32" && LC_ALL=C "$without" "${hidden[@]}" -- "${run_locale[@]}" bash scripts/run.sh) </dev/null \
  >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "check_fresh_run: scripts/run.sh failed with status $status on a fresh clone (log: $log):" >&2
  sed 's/^/  /' "$log" >&2
  exit 1
fi
echo "check_fresh_run: scripts/run.sh passed on a fresh clone in $(($(date +%s) - start)) s (log: $log)"

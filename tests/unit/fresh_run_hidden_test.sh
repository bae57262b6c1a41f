#!/usr/bin/env bash
# Checks that the fresh-run check hides every installed package of each set-up group that run.sh does not install
# (the build group's test tools among them), what their metapackages brought in, and none of those that run.sh
# installs or needs, as scripts/setup.sh lists them and apt sees their dependencies.
# Usage: fresh_run_hidden_test.sh [SOURCE_ROOT]   Exit status: 0 when the hidden list is that, 1 otherwise.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
setup=$root/scripts/setup.sh

# Every group, as setup.sh names them when it refuses one.
every_group=$({ "$setup" --list no-such-group 2>&1 >/dev/null || true; } | sed -n 's/^setup: no group no-such-group (\(.*\))$/\1/p' | tr -d ,)
# The groups run.sh has setup.sh install, as it asks when it runs: a copy of run.sh in a scratch folder, beside a
# setup.sh that notes what it is asked and ends the run there, before anything is built.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/scripts"
cp "$root/scripts/run.sh" "$scratch/scripts/run.sh"
cat >"$scratch/scripts/setup.sh" <<'NOTE'
#!/usr/bin/env bash
echo "$*" >"$(dirname "$0")/../asked"
exit 3
NOTE
chmod +x "$scratch/scripts/setup.sh"
status=0
bash "$scratch/scripts/run.sh" >"$scratch/said" 2>&1 </dev/null || status=$?
if [ "$status" -ne 3 ] || [ ! -e "$scratch/asked" ]; then
  echo "fresh_run_hidden_test: run.sh did not begin with setup.sh (status $status):" >&2
  cat "$scratch/said" >&2
  exit 1
fi
run_groups=$(cat "$scratch/asked")
[ -n "$every_group" ] || { echo "fresh_run_hidden_test: setup.sh named no groups" >&2; exit 1; }
[ -n "$run_groups" ] || { echo "fresh_run_hidden_test: run.sh runs no setup.sh group" >&2; exit 1; }

installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
# What a package brings in that is installed, as apt sees its dependencies (Depends and Pre-Depends), itself too.
brought_in() {
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances "$@" 2>/dev/null | sed -n '/^[^ <]/p' | sort -u
}
# shellcheck disable=SC2086  # the group lists are words
mapfile -t run_packages < <("$setup" --list $run_groups)
# Membership in arrays, not `printf | grep -q`, which under pipefail fails when grep stops reading early.
declare -A needed=() hidden=()
for package in "${run_packages[@]}"; do needed[$package]=1; done
installed_run=()
for package in "${run_packages[@]}"; do installed "$package" && installed_run+=("$package"); done
while IFS= read -r package; do needed[$package]=1; done < <(brought_in "${installed_run[@]}")
while IFS= read -r package; do hidden[$package]=1; done < <(bash "$root/scripts/check_fresh_run.sh" --hidden)
[ ${#hidden[@]} -gt 0 ] || { echo "fresh_run_hidden_test: the fresh-run check hides nothing" >&2; exit 1; }

failed=0
# Every installed package of each group that run.sh does not install is hidden, unless the run's packages need it.
expected=()
for group in $every_group; do
  [[ " $run_groups " == *" $group "* ]] && continue
  while IFS= read -r package; do
    [ -n "${needed[$package]:-}" ] && continue
    installed "$package" && expected+=("$package")
  done < <("$setup" --list "$group")
done
# The tests are built with GoogleTest, a package of the build group alone: a list without it checks nothing.
[[ " ${expected[*]} " == *" libgtest-dev "* ]] ||
  { echo "fresh_run_hidden_test: libgtest-dev is not installed or not in the build group" >&2; exit 1; }
for package in "${expected[@]}"; do
  [ -n "${hidden[$package]:-}" ] || { echo "  not hidden: $package" >&2; failed=1; }
done
# What a metapackage of theirs brought in is hidden too: it holds no files itself (libboost-dev's headers are
# libboost1.74-dev's), unless the run's packages need it.
for package in libboost-dev imagemagick g++-mingw-w64-i686 wine32:i386 fpga-icestorm-chipdb; do
  installed "$package" || continue
  while IFS= read -r part; do
    [ -n "${needed[$part]:-}" ] && continue
    installed "$part" || continue
    [ "$(dpkg-query -W -f='${Essential} ${Priority}' "$part")" = "no optional" ] || continue
    [ -n "${hidden[$part]:-}" ] || { echo "  not hidden: $part, which $package brought in" >&2; failed=1; }
  done < <(apt-cache depends --installed --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
             --no-enhances "$package" 2>/dev/null | sed -n 's/^ *\(Pre\)\{0,1\}Depends: \([^ <]*\)$/\2/p')
done
[ -n "${hidden[libboost1.74-dev]:-}" ] || ! installed libboost1.74-dev ||
  { echo "  not hidden: libboost1.74-dev, libboost-dev's headers" >&2; failed=1; }
# Nothing that run.sh's own packages need is hidden.
for package in "${!hidden[@]}"; do
  [ -z "${needed[$package]:-}" ] || { echo "  hidden, but run.sh installs it or needs it: $package" >&2; failed=1; }
done
if [ "$failed" -ne 0 ]; then
  echo "fresh_run_hidden_test: the fresh-run check hides other packages than those the run does not install" >&2
  exit 1
fi
echo "fresh_run_hidden_test: ${#hidden[@]} packages hidden, those of the groups that run.sh does not install and what they brought in"

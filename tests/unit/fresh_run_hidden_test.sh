#!/usr/bin/env bash
# Checks that the fresh-run check hides every installed package of each set-up group that run.sh does not install
# (the build group's test tools among them) and none of those that run.sh does, as scripts/setup.sh lists them.
# Usage: fresh_run_hidden_test.sh [SOURCE_ROOT]   Exit status: 0 when the hidden list is that, 1 otherwise.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
setup=$root/scripts/setup.sh

# Every group, as setup.sh names them when it refuses one; and the groups run.sh has it install.
every_group=$({ "$setup" --list no-such-group 2>&1 >/dev/null || true; } | sed -n 's/^setup: no group no-such-group (\(.*\))$/\1/p' | tr -d ,)
run_groups=$(sed -n 's|^"$root/scripts/setup.sh" \([a-z ]*\)$|\1|p' "$root/scripts/run.sh")
[ -n "$every_group" ] || { echo "fresh_run_hidden_test: setup.sh named no groups" >&2; exit 1; }
[ -n "$run_groups" ] || { echo "fresh_run_hidden_test: run.sh runs no setup.sh group" >&2; exit 1; }

# Whether a word is among the rest: no pipe into 'grep -q', whose early exit fails the pipe under pipefail.
listed() { local word; for word in "${@:2}"; do [ "$word" = "$1" ] && return 0; done; return 1; }
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
# shellcheck disable=SC2086  # the group lists are words
mapfile -t run_packages < <("$setup" --list $run_groups)
expected=()
for group in $every_group; do
  [[ " $run_groups " == *" $group "* ]] && continue
  while IFS= read -r package; do
    listed "$package" "${run_packages[@]}" && continue
    installed "$package" && expected+=("$package")
  done < <("$setup" --list "$group")
done
# The tests are built with GoogleTest, a package of the build group alone: a list without it checks nothing.
listed libgtest-dev "${expected[@]}" ||
  { echo "fresh_run_hidden_test: libgtest-dev is not installed or not in the build group" >&2; exit 1; }

want=$(printf '%s\n' "${expected[@]}" | sort -u)
have=$(bash "$root/scripts/check_fresh_run.sh" --hidden | sort -u)
if [ "$want" != "$have" ]; then
  echo "fresh_run_hidden_test: the fresh-run check hides other packages than the groups that run.sh does not install:" >&2
  diff <(echo "$want") <(echo "$have") | sed -n 's/^< /  not hidden: /p; s/^> /  hidden, but run.sh installs it or it is no group'"'"'s: /p' >&2
  exit 1
fi
echo "fresh_run_hidden_test: $(echo "$have" | wc -l) packages hidden, those of the groups that run.sh does not install"

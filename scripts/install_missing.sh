#!/usr/bin/env bash
# Installs those of one group's Debian packages that are missing, in one line of output: install_missing.sh GROUP PACKAGE...
set -euo pipefail
group=$1
shift

missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: $group: ${missing[*]} missing; run this as root, or install them with apt-get" >&2
  exit 1
fi

# Debian serves i386 packages only once that architecture is enabled.
enable_i386=false
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  enable_i386=true
fi
if $enable_i386; then
  echo >&2 "setup: installing $group, enabling Debian's i386 architecture first: ${missing[*]}"
else
  echo "setup: installing $group: ${missing[*]}" >&2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
log="$root/build/setup.log"
mkdir -p "$(dirname "$log")"
output=$(mktemp)
trap 'rm -f "$output"' EXIT

# apt's own output goes to the log; when a command fails, it and its output go to standard error as well.
logged() {
  if "$@" >"$output" 2>&1; then
    { echo "\$ $*"; cat "$output"; } >>"$log"
  else
    { echo "\$ $*  (failed)"; cat "$output"; } >>"$log"
    { echo "setup: '$*' failed (log: $log):"; cat "$output"; } >&2
    exit 1
  fi
}

export DEBIAN_FRONTEND=noninteractive
if $enable_i386; then
  logged dpkg --add-architecture i386
fi
logged apt-get update
logged apt-get install -y --no-install-recommends "${missing[@]}"

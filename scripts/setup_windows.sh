#!/usr/bin/env bash
# Installs the cross compiler and Wine for the Windows build and its test, if any is missing (run as root).
set -euo pipefail

# wine32 is an i386 package: Debian serves it only once that architecture is enabled.
packages=(g++-mingw-w64-i686 wine wine32:i386)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup_windows: missing packages: ${missing[*]}; run this as root or install them with apt-get" >&2
  exit 1
fi
echo "setup_windows: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"

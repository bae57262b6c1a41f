#!/usr/bin/env bash
# Makes a 32-bit Wine prefix at PREFIX once, headless and without questions; later calls find it ready: wine_prefix.sh PREFIX
set -euo pipefail
prefix=$(realpath -m "$1")
ready="$prefix/.sim_crc32_ready"

mkdir -p "$(dirname "$prefix")"
# Runs that start together must not build the same prefix twice.
exec 9>"$prefix.lock"
flock 9
[ -e "$ready" ] && exit 0

export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
# No .NET or HTML engine to offer for download, and no display: the programs run here are console programs.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

log="$prefix/wineboot.log"
# Without the mark, a prefix with our log was left half made by an interrupted run; anything else is not ours.
if [ -e "$prefix" ] && [ -n "$(ls -A "$prefix")" ] && [ ! -e "$log" ]; then
  echo "wine_prefix: $prefix exists and was not made here; remove it or choose another" >&2
  exit 1
fi
rm -rf "$prefix"
mkdir "$prefix"
start=$(date +%s%N)
# COM1 stands for the device that the link com1_device in the prefix points at (a board's pseudo-terminal, say).
# Wine remakes dosdevices/com1 from its Ports key at every start, so a link put there by hand would not last; this
# one can be pointed elsewhere between runs without restarting Wine.
if ! wineboot --init </dev/null >"$log" 2>&1 ||
  ! wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$prefix/com1_device" /f </dev/null >>"$log" 2>&1 ||
  ! wineserver --wait; then
  echo "wine_prefix: making $prefix failed:" >&2
  cat "$log" >&2
  exit 1
fi
touch "$ready"
echo "wine_prefix: made $prefix in $((($(date +%s%N) - start) / 1000000)) ms" >&2

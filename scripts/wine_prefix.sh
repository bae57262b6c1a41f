#!/usr/bin/env bash
# Makes a 32-bit Wine prefix at PREFIX once, headless, whose one COM port is COM1 on the link PREFIX/com1_device;
# later calls find it ready: wine_prefix.sh PREFIX
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(realpath -m "$1")
ready="$prefix/.sim_crc32_ready"

mkdir -p "$(dirname "$prefix")"
# Runs that start together must not build the same prefix twice.
exec 9>"$prefix.lock"
flock 9
[ -e "$ready" ] && exit 0
"$root/scripts/setup.sh" windows
. "$root/scripts/wine_env.sh" "$prefix"

log="$prefix/wineboot.log"
# Without the mark, a prefix with our log was left half made by an interrupted run; anything else is not ours.
if [ -e "$prefix" ] && [ -n "$(ls -A "$prefix")" ] && [ ! -e "$log" ]; then
  echo "wine_prefix: $prefix exists and was not made here; remove it or choose another" >&2
  exit 1
fi
case $prefix in
  *'"'* | *\\*)
    echo "wine_prefix: $prefix: a path with \" or \\ cannot be handed to Wine's registry import here" >&2
    exit 1
    ;;
esac
rm -rf "$prefix"
mkdir "$prefix"
start=$(date +%s%N)

fail() {
  echo "wine_prefix: making $prefix failed: $1" >&2
  cat "$log" >&2
  exit 1
}

# Every Wine start gives COM1 to COM255 the devices that its Ports key names, and hands the machine's serial devices
# (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, the first of them often the system console) the lowest numbers left, up to
# COM256. So the key names com1_device for COM1 and nothing (no port) for COM2 to COM255, and a directory stands
# where Wine would put the link of COM256, which it cannot replace. COM1 follows com1_device wherever that link
# points between runs, with no restart of Wine. Wine makes the key's path COM1's link as it is, and a path from
# dosdevices/ keeps a copy of the prefix elsewhere on a com1_device of its own.
ports="$prefix/com_ports.reg"
{
  printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n"COM1"="../com1_device"\r\n'
  for n in $(seq 2 255); do printf '"COM%d"=""\r\n' "$n"; done
} >"$ports"
wineboot --init </dev/null >"$log" 2>&1 || fail "wineboot --init"
wine reg import "Z:${ports//\//\\}" </dev/null >>"$log" 2>&1 || fail "wine reg import $ports"
wineserver --wait || fail "wineserver --wait"
# The first start linked the COM ports before the key was there; the next one makes them anew from the key.
rm -f "$prefix"/dosdevices/com[0-9]*
mkdir "$prefix/dosdevices/com256"
wineboot </dev/null >>"$log" 2>&1 || fail "wineboot"
wineserver --wait || fail "wineserver --wait"

for port in "$prefix"/dosdevices/com[0-9]*; do
  [ "$port" = "$prefix/dosdevices/com256" ] && [ -d "$port" ] && [ ! -L "$port" ] && continue
  [ "$port" = "$prefix/dosdevices/com1" ] && [ "$(readlink "$port")" = ../com1_device ] && continue
  fail "$(ls -l "$port")"
done
[ -L "$prefix/dosdevices/com1" ] || fail "Wine made no COM1"
touch "$ready"
echo "wine_prefix: made $prefix in $((($(date +%s%N) - start) / 1000000)) ms" >&2

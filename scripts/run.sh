#!/usr/bin/env bash
# Builds sim_crc32 and runs it on rand10mb.bin in the project folder, making 10 MiB of random data first if there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" >/dev/null

cd "$root"
if [ ! -e rand10mb.bin ]; then
  echo "run: writing 10 MiB of random bytes to rand10mb.bin"
  head -c 10485760 /dev/urandom > rand10mb.bin
fi
status=0
"$root/build/release/sim_crc32" || status=$?
exit "$status"

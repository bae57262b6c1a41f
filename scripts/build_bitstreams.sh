#!/usr/bin/env bash
# Builds the gateware's bitstreams for the iCEstick and the iCEBreaker: build_bitstreams.sh [OUTDIR] (default build/gateware).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/gateware}
"$root/scripts/setup.sh" fpga
for board in icestick icebreaker; do
  "$root/scripts/build_bitstream.sh" "$board" "$out"
done
echo "bitstreams: $out/icestick.bin $out/icebreaker.bin"

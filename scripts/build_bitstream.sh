#!/usr/bin/env bash
# Builds the gateware's bitstream for one board and fails unless place and route meets the board's 12 MHz clock.
# Usage: build_bitstream.sh icestick|icebreaker OUTDIR [REQUIRED_MHZ]   (REQUIRED_MHZ, default 12, to try the check)
set -euo pipefail
board=${1:?usage: build_bitstream.sh icestick|icebreaker OUTDIR [REQUIRED_MHZ]}
out=${2:?usage: build_bitstream.sh icestick|icebreaker OUTDIR [REQUIRED_MHZ]}
required_mhz=${3:-12}
root=$(cd "$(dirname "$0")/.." && pwd)
yosys=${YOSYS:-yosys}
nextpnr=${NEXTPNR_ICE40:-nextpnr-ice40}
icepack=${ICEPACK:-icepack}

case $board in
  icestick)   device=hx1k package=tq144 targets="300 100" unwired="" ;;
  # The board wires neither handshake line to the FPGA (see its pin file).
  icebreaker) device=up5k package=sg48  targets="-   40"  unwired="delete -port cts_n rts_n; connect -set rts_n 1'b0;" ;;
  *) echo "build_bitstream.sh: unknown board '$board'" >&2; exit 2 ;;
esac
read -r max_cells min_mhz <<<"$targets"

mkdir -p "$out"
# -nocarry: the design's counters are short, and carry chains would take cells of their own (326 cells with, 293
# without on the HX1K).
start=$(date +%s%N)
"$yosys" -q -l "$out/$board.yosys.log" -p "read_verilog $root/gateware/*.v $root/rtl/crc32_sync8.v;
  hierarchy -top crc_board; proc; cd crc_board; $unwired cd ..;
  synth_ice40 -nocarry -top crc_board -json $out/$board.json"
# A fixed seed, so that runs repeat.
"$nextpnr" -q -l "$out/$board.nextpnr.log" --"$device" --package "$package" --pcf "$root/gateware/boards/$board.pcf" \
  --json "$out/$board.json" --asc "$out/$board.asc" --report "$out/$board.report.json" --freq 12 --seed 1
"$icepack" "$out/$board.asc" "$out/$board.bin"
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))

"${PYTHON3:-python3}" - "$out/$board.report.json" "$board" "$required_mhz" "$max_cells" "$min_mhz" "$elapsed_ms" <<'PY'
import json, sys
report_path, board, required, max_cells, min_mhz, elapsed_ms = sys.argv[1:]
report = json.load(open(report_path))
cells = report["utilization"]["ICESTORM_LC"]
fmax = min(clock["achieved"] for clock in report["fmax"].values())
met = lambda ok: "met" if ok else "MISSED"
targets = []
if max_cells != "-":
    targets.append(f"target <= {max_cells} cells {met(cells['used'] <= int(max_cells))}")
targets.append(f"target >= {min_mhz} MHz {met(fmax >= float(min_mhz))}")
print(f"{board}: {cells['used']} of {cells['available']} logic cells, Fmax {fmax:.1f} MHz "
      f"({'; '.join(targets)}), built in {int(elapsed_ms) / 1000:.1f} s")
if fmax < float(required):
    print(f"{board}: place and route reaches {fmax:.1f} MHz, short of {float(required):g} MHz", file=sys.stderr)
    sys.exit(1)
PY

#!/usr/bin/env bash
# Builds the gateware's bitstream for one board and fails unless both nextpnr's timing and icetime's (fpga-icestorm's
# own analyser, run on the placed and routed .asc) meet the board's 12 MHz clock.
# Usage: build_bitstream.sh icestick|icebreaker OUTDIR [REQUIRED_MHZ]   (REQUIRED_MHZ, default 12, to try the check;
# 0 checks nothing). CLKS_PER_BIT in the environment overrides the design's 104, for bitstreams that are only
# simulated; GATEWARE_ROOT names another tree holding rtl/ (the mutation check's, with a fault planted).
# build_bitstream.sh --check icestick|icebreaker OUTDIR [REQUIRED_MHZ] checks a bitstream built there already, so
# that the tests build each bitstream once; --recipe icestick|icebreaker prints what a build would be made of (the
# tools' versions, their commands, the sources' digests), which each build leaves in OUTDIR/BOARD.recipe.
set -euo pipefail
mode=build
case ${1:-} in
  --check | --recipe)
    mode=${1#--}
    shift
    ;;
esac
board=${1:?usage: build_bitstream.sh [--check] icestick|icebreaker OUTDIR [REQUIRED_MHZ]}
[ "$mode" = recipe ] || out=${2:?usage: build_bitstream.sh [--check] icestick|icebreaker OUTDIR [REQUIRED_MHZ]}
required_mhz=${3:-12}
root=${GATEWARE_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}
yosys=${YOSYS:-yosys}
nextpnr=${NEXTPNR_ICE40:-nextpnr-ice40}
icepack=${ICEPACK:-icepack}
icetime=${ICETIME:-icetime}

case $board in
  icestick)   device=hx1k package=tq144 targets="300 100" unwired="" ;;
  # The board wires neither handshake line to the FPGA (see its pin file).
  icebreaker) device=up5k package=sg48  targets="-   40"  unwired="delete -port cts_n rts_n; connect -set rts_n 1'b0;" ;;
  *) echo "build_bitstream.sh: unknown board '$board'" >&2; exit 2 ;;
esac
read -r max_cells min_mhz <<<"$targets"
setting=""
[ -n "${CLKS_PER_BIT:-}" ] && setting="chparam -set CLKS_PER_BIT $CLKS_PER_BIT crc_board;"

# -nocarry: the design's counters are short, and carry chains would take cells of their own (326 cells with, 293
# without on the HX1K).
mapfile -t source_names < <(sed -n "/^[^#]/p" "$root/rtl/sources.txt")
sources="${source_names[*]/#/$root/}"
pins="$root/rtl/boards/$board.pcf"
synthesis="$setting hierarchy -top crc_board; proc; cd crc_board; $unwired cd ..; synth_ice40 -nocarry -top crc_board"
# A fixed seed, so that runs repeat.
place_and_route=("--$device" --package "$package" --freq 12 --seed 1)

# What the bitstream is made of, wherever the tree lies: the same recipe makes the same bitstream.
recipe() {
  "$yosys" -V
  "$nextpnr" --version 2>&1
  echo "yosys: $synthesis"
  echo "nextpnr-ice40: ${place_and_route[*]}"
  (cd "$root" && sha256sum "${source_names[@]}" "rtl/boards/$board.pcf")
}
if [ "$mode" = recipe ]; then
  recipe
  exit 0
fi

mkdir -p "$out"
if [ "$mode" = build ]; then
  start=$(date +%s%N)
  "$yosys" -q -l "$out/$board.yosys.log" -p "read_verilog $sources; $synthesis -json $out/$board.json"
  "$nextpnr" -q -l "$out/$board.nextpnr.log" "${place_and_route[@]}" --pcf "$pins" \
    --json "$out/$board.json" --asc "$out/$board.asc" --report "$out/$board.report.json"
  "$icepack" "$out/$board.asc" "$out/$board.bin"
  echo $(( ($(date +%s%N) - start) / 1000000 )) >"$out/$board.build_ms"
  recipe >"$out/$board.recipe"
fi
elapsed_ms=$(cat "$out/$board.build_ms")
# The longest path as icetime finds it; its own pass or fail of the constraint is checked below with nextpnr's.
# Written beside its name and renamed into place, so that a test reading it while another check runs sees it whole.
"$icetime" -d "$device" -P "$package" -p "$pins" -t "$out/$board.asc" \
  >"$out/$board.icetime.log.$$" 2>&1 || true
mv -f "$out/$board.icetime.log.$$" "$out/$board.icetime.log"

"${PYTHON3:-python3}" - "$out/$board.report.json" "$out/$board.icetime.log" "$board" "$required_mhz" "$max_cells" \
  "$min_mhz" "$elapsed_ms" <<'PY'
import json, re, sys
report_path, icetime_path, board, required, max_cells, min_mhz, elapsed_ms = sys.argv[1:]
report = json.load(open(report_path))
cells = report["utilization"]["ICESTORM_LC"]
fmax = min(clock["achieved"] for clock in report["fmax"].values())
found = re.search(r"^Total path delay: [0-9.]+ ns \(([0-9.]+) MHz\)$", open(icetime_path).read(), re.M)
if not found:
    print(f"{board}: icetime gave no path delay; see {icetime_path}", file=sys.stderr)
    sys.exit(1)
icetime_mhz = float(found.group(1))
met = lambda ok: "met" if ok else "MISSED"
targets = []
if max_cells != "-":
    targets.append(f"target <= {max_cells} cells {met(cells['used'] <= int(max_cells))}")
targets.append(f"target >= {min_mhz} MHz {met(min(fmax, icetime_mhz) >= float(min_mhz))}")
print(f"{board}: {cells['used']} of {cells['available']} logic cells, Fmax {fmax:.1f} MHz (nextpnr), "
      f"{icetime_mhz:.1f} MHz (icetime) ({'; '.join(targets)}), built in {int(elapsed_ms) / 1000:.1f} s")
short = [f"{tool} reaches {mhz:.1f} MHz" for tool, mhz in (("place and route", fmax), ("icetime", icetime_mhz))
         if mhz < float(required)]
if short:
    print(f"{board}: {' and '.join(short)}, short of {float(required):g} MHz", file=sys.stderr)
    sys.exit(1)
PY

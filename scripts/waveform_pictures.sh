#!/usr/bin/env bash
# Makes the waveform pictures in docs/pictures/ from real traces: a run on "123456789" against a traced virtual board,
# with the model stage traced too, each opened in GTKWave with the project's save file under Xvfb and photographed.
# The screen is 1366x768, the smallest the save files are made to fit.
# waveform_pictures.sh [OUTDIR]   (default docs/pictures; run it again whenever the gateware or the save files change)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/pictures}
. "$root/scripts/board_run.sh"
"$root/scripts/setup.sh" build
for tool in Xvfb import; do
  if ! command -v "$tool" >/dev/null; then
    echo "waveform_pictures: $tool missing: 'bash scripts/setup.sh build' installs it (xvfb, imagemagick)" >&2
    exit 1
  fi
done
build_program_and_board waveform_pictures
bin="$root/build/release"
make_work_dir

# The traces: the check string, so that the pictures show the same values every time.
printf 123456789 >"$work/rand10mb.bin"
start_board waveform_pictures "$bin/virtual_board/virtual_board" --trace="$work/board.fst"
(cd "$work" && SIM_CRC32_PORT="$work/board" "$bin/sim_crc32" +trace >/dev/null 2>"$work/run.log") || {
  echo "waveform_pictures: the run failed: $(cat "$work/run.log")" >&2
  exit 1
}
kill "$board"
wait "$board" || true
board=

# A display of our own: the first number whose socket is free.
display=""
for number in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
    display=":$number"
    break
  fi
done
[ -n "$display" ] || { echo "waveform_pictures: no free X display from :90 to :140" >&2; exit 1; }
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_until 5 "${pids[-1]}" test -e "/tmp/.X11-unix/X${display#:}" || true

# picture NAME TRACE SAVEFILE: GTKWave on the trace with the save file, photographed once it has drawn.
picture() {
  local name=$1 trace=$2 save=$3
  DISPLAY=$display gtkwave "$trace" "$save" >"$work/$name.gtkwave.log" 2>&1 &
  local viewer=$!
  pids+=("$viewer")
  # GTKWave gives no sign that it has drawn: its window is there within a second, and drawn soon after.
  sleep 4
  mkdir -p "$out"
  DISPLAY=$display import -window root "$out/$name.png"
  kill "$viewer" 2>/dev/null || true
  wait "$viewer" 2>/dev/null || true
  echo "waveform_pictures: $out/$name.png"
}
picture board_result "$work/board.fst" "$root/views/board_trace.gtkw"
(cd "$work" && picture model_stage "$work/logs/model.vcd" "$root/views/model_trace.gtkw")

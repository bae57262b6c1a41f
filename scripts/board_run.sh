# What the scripts that run sim_crc32 against a virtual board share; sourced, once $root names the source tree:
# . board_run.sh. The release tree's build, a scratch directory, and a board started on a pseudo-terminal there.
# shellcheck shell=bash disable=SC2154  # $root is the sourcing script's

# Builds sim_crc32 and the virtual board in build/release as scripts/run.sh does: build_program_and_board NAME
build_program_and_board() {
  echo "$1: building sim_crc32 and the virtual board in build/release" >&2
  "$root/scripts/build.sh" "$root/build/release" --target program_and_board \
    --if-new -DSIM_CRC32_TESTS=OFF --if-new -DSIM_CRC32_BENCHMARKS=OFF
}

# A benchmark's program and board: the two it is given, or the release build's, built first:
# take_program_and_board NAME "$@" sets $program and $board_binary.
take_program_and_board() {
  local name=$1
  shift
  [ $# -ge 2 ] || build_program_and_board "$name"
  # shellcheck disable=SC2034  # the sourcing script's
  program=$(realpath "${1:-$root/build/release/sim_crc32}")
  # shellcheck disable=SC2034
  board_binary=$(realpath "${2:-$root/build/release/virtual_board/virtual_board}")
}

# A fresh scratch directory in $work; on exit the board ($board, unless a script stopped it and emptied that) and
# every process named in $pids are stopped, and the directory removed.
make_work_dir() {
  work=$(mktemp -d)
  pids=()
  board=
  trap stop_and_clean_up EXIT
}
stop_and_clean_up() {
  for pid in ${board:+"$board"} "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

# Starts a virtual board on the pseudo-terminal $work/board, its ready line in $work/ready and its messages in
# $work/board.log, and waits up to 5 s for it; its process id goes to $board. A board that does not
# start ends the script with its messages: start_board NAME BINARY [OPTIONS...]
start_board() {
  local name=$1 binary=$2
  shift 2
  rm -f "$work/board" "$work/ready"
  "$binary" "$@" "$work/board" >"$work/ready" 2>"$work/board.log" &
  board=$!
  for _ in $(seq 100); do
    [ -s "$work/ready" ] && return 0
    sleep 0.05
  done
  echo "$name: the virtual board did not start:" >&2
  cat "$work/board.log" >&2
  exit 1
}

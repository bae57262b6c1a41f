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

# A fresh scratch directory in $work, where start_board puts its board; on exit the board ($board, unless a script
# stopped it and emptied that) and every process named in $pids are stopped, and the directory removed.
make_work_dir() {
  work=$(mktemp -d)
  pids=()
  board=
  board_link="$work/board" board_ready="$work/ready" board_log="$work/board.log"
  trap stop_and_clean_up EXIT
}
stop_and_clean_up() {
  for pid in ${board:+"$board"} "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

# Runs COMMAND every 50 ms until it succeeds, for up to SECONDS, and no longer once process PID (unless "") has
# ended: wait_until SECONDS PID COMMAND...; the status is that of COMMAND's last run.
wait_until() {
  local tries=$(($1 * 20)) pid=$2
  shift 2
  for _ in $(seq "$tries"); do
    "$@" && return 0
    [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  "$@"
}

# Starts a virtual board on the pseudo-terminal $board_link, its ready line in $board_ready and its messages in
# $board_log (make_work_dir puts them in $work), and waits up to 5 s for it, or until it ends; its process id goes
# to $board. A board that does not start ends the script, status 1, with its messages:
# start_board NAME BINARY [OPTIONS...]
start_board() {
  local name=$1 binary=$2
  shift 2
  rm -f "$board_link" "$board_ready" "$board_log"
  "$binary" "$@" "$board_link" >"$board_ready" 2>"$board_log" &
  board=$!
  wait_until 5 "$board" test -s "$board_ready" && return 0
  # A reader of standard error that has gone loses these lines; the status stays.
  {
    echo "$name: the virtual board did not start; its messages:"
    sed 's/^/  /' "$board_log"
  } >&2 2>/dev/null || true
  exit 1
}

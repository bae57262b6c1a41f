#!/usr/bin/env bash
# Times release builds from nothing (sim_crc32 and the virtual board, as scripts/run.sh builds them) with make and
# with Ninja (where installed), on every core and pinned to two (taskset -c 0,1), and shows each build's critical
# path step by step; the times go to docs/benchmarks.md's table (benchmarks/doc_table.py):
# build_times.sh [GENERATOR] (one generator, on the cores this script may use, and no table).
# taskset, for the two cores, comes with util-linux, which every Debian has.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# What scripts/run.sh builds; SIM_CRC32_BUILD_TARGETS names others ("sim_crc32 virtual_board", as a tree before the
# two had a target of their own).
read -ra names <<<"${SIM_CRC32_BUILD_TARGETS:-program_and_board}"
targets=()
for name in "${names[@]}"; do targets+=(--target "$name"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every compile, link and archive goes through this wrapper, which notes its start, end and output.
cat >"$work/timed" <<'EOF'
#!/usr/bin/env bash
start=$EPOCHREALTIME
status=0
"$@" || status=$?
# A compile's or a link's output follows -o; an archive's is the first library named.
output=
previous=
for word in "$@"; do
  [ "$previous" = -o ] && output=$word
  previous=$word
done
if [ -z "$output" ]; then
  for word in "$@"; do
    case $word in *.a) output=$word && break ;; esac
  done
fi
printf '%s %s %s\n' "$start" "$EPOCHREALTIME" "$output" >>"$TIMED_LOG"
exit "$status"
EOF
chmod +x "$work/timed"
archive="$work/timed <CMAKE_AR> qc <TARGET> <LINK_FLAGS> <OBJECTS>"
archive_ipo="$work/timed <CMAKE_CXX_COMPILER_AR> qc <TARGET> <LINK_FLAGS> <OBJECTS>"

# One build from nothing with GENERATOR on the cores this process may use; prints its times and critical path, and
# its table row to the file ROWS: timed_build GENERATOR ROWS
timed_build() {
  local generator=$1 rows=$2 configure_start start end cores
  rm -rf "$work/tree"
  export TIMED_LOG="$work/steps"
  : >"$TIMED_LOG"
  configure_start=$EPOCHREALTIME
  cmake -S "$root" -B "$work/tree" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DSIM_CRC32_TESTS=OFF \
    -DSIM_CRC32_BENCHMARKS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER="$work/timed" -DCMAKE_CXX_LINKER_LAUNCHER="$work/timed" \
    -DCMAKE_CXX_ARCHIVE_CREATE="$archive" -DCMAKE_CXX_ARCHIVE_CREATE_IPO="$archive_ipo" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; exit 1; }
  cores=$(nproc)
  start=$EPOCHREALTIME
  cmake --build "$work/tree" -j"$cores" "${targets[@]}" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
  end=$EPOCHREALTIME
  echo "release build, $generator, $cores cores ($(cut -d' ' -f1-3 /proc/loadavg) load at its end):" \
    "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }') s," \
    "$(awk -v s="$configure_start" -v e="$start" 'BEGIN { printf "%.1f", e - s }') s before it to configure"
  # The critical path, from the last step back: each step's predecessor is the one that ended last before it began
  # (with cores to spare, a step starts as soon as the last of its inputs is made).
  python3 - "$TIMED_LOG" "$start" "$end" "$configure_start" "$work/tree/" "$generator" "$cores" "$rows" <<'EOF2'
import sys
log, start, end, configured, tree, generator, cores, rows = sys.argv[1:]
start, end, configured = float(start), float(end), float(configured)
steps = []
for line in open(log):
    begin, finish, output = line.split(" ", 2)
    steps.append((float(begin), float(finish), output.strip().replace(tree, "")))
busy = sum(finish - begin for begin, finish, _ in steps)
print(f"{len(steps)} steps, {busy:.1f} s of them in all")
path = [max(steps, key=lambda s: s[1])]
while True:
    begin = path[-1][0]
    before = [s for s in steps if s[1] <= begin + 0.005 and s is not path[-1]]
    if not before:
        break
    path.append(max(before, key=lambda s: s[1]))
print("critical path (start, end, seconds from the build's start; the gaps are make's or ninja's own work):")
for begin, finish, output in reversed(path):
    print(f"  {begin - start:6.1f} {finish - start:6.1f}  {finish - begin:5.1f}  {output}")
longest = max(path, key=lambda s: s[1] - s[0])
name = longest[2].rsplit("/", 1)[-1]
with open(rows, "a") as out:
    load = open("/proc/loadavg").read().split()[0]
    out.write(f"| {generator}, {cores} cores, load {load} | {start - configured:.1f} s | {end - start:.1f} s | {busy:.1f} s | "
              f"{len(path)} steps, the longest `{name}` {longest[1] - longest[0]:.1f} s |\n")
EOF2
}

# The script calls itself pinned to two cores as build_times.sh --row GENERATOR ROWS: one build, its row added to ROWS.
if [ "${1:-}" = --row ]; then
  timed_build "$2" "$3"
  exit 0
fi
if [ $# -gt 0 ]; then
  timed_build "$1" "$work/rows"
  exit 0
fi
. "$root/scripts/build_generator.sh"
generators=("Unix Makefiles")
[ "$(build_generator)" = Ninja ] && generators+=(Ninja)
: >"$work/rows"
for generator in "${generators[@]}"; do
  timed_build "$generator" "$work/rows"
  [ "$(nproc)" -le 2 ] || taskset -c 0,1 bash "$0" --row "$generator" "$work/rows"
done
{
  # The machine's load at each build's end (other work shares it) beside its times.
  echo "| a release build from nothing, as scripts/run.sh builds it | configure | build | compiling, all steps | its critical path |"
  echo "|---|---:|---:|---:|---|"
  cat "$work/rows"
} | "${PYTHON3:-python3}" "$root/benchmarks/doc_table.py" build_times.sh

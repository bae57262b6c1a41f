#!/usr/bin/env bash
# Times a release build from nothing (sim_crc32 and the virtual board, as scripts/run.sh builds them) and shows its
# critical path, step by step: build_times.sh [GENERATOR] (default: the one scripts/build.sh picks). The cores are
# those the script may use: pin them with taskset (taskset -c 0,1 bash benchmarks/build_times.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/build_generator.sh"
generator=${1:-$(build_generator)}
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
export TIMED_LOG="$work/steps"
: >"$TIMED_LOG"

archive="$work/timed <CMAKE_AR> qc <TARGET> <LINK_FLAGS> <OBJECTS>"
archive_ipo="$work/timed <CMAKE_CXX_COMPILER_AR> qc <TARGET> <LINK_FLAGS> <OBJECTS>"
configure_start=$EPOCHREALTIME
cmake -S "$root" -B "$work/tree" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DSIM_CRC32_TESTS=OFF \
  -DSIM_CRC32_BENCHMARKS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER="$work/timed" -DCMAKE_CXX_LINKER_LAUNCHER="$work/timed" \
  -DCMAKE_CXX_ARCHIVE_CREATE="$archive" -DCMAKE_CXX_ARCHIVE_CREATE_IPO="$archive_ipo" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
cores=$(nproc)
start=$EPOCHREALTIME
cmake --build "$work/tree" -j"$cores" "${targets[@]}" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; exit 1; }
end=$EPOCHREALTIME
echo "release build, $generator, $cores cores ($(cut -d' ' -f1-3 /proc/loadavg) load before its end):" \
  "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }') s," \
  "$(awk -v s="$configure_start" -v e="$start" 'BEGIN { printf "%.1f", e - s }') s before it to configure"
# The critical path, from the last step back: each step's predecessor is the one that ended last before it began
# (with cores to spare, a step starts as soon as the last of its inputs is made).
python3 - "$TIMED_LOG" "$start" "$work/tree/" <<'EOF'
import sys
steps = []
for line in open(sys.argv[1]):
    begin, end, output = line.split(" ", 2)
    steps.append((float(begin), float(end), output.strip().replace(sys.argv[3], "")))
origin = float(sys.argv[2])
busy = sum(end - begin for begin, end, _ in steps)
print(f"{len(steps)} steps, {busy:.1f} s of them in all")
path = [max(steps, key=lambda s: s[1])]
while True:
    begin = path[-1][0]
    before = [s for s in steps if s[1] <= begin + 0.005 and s is not path[-1]]
    if not before:
        break
    path.append(max(before, key=lambda s: s[1]))
print("critical path (start, end, seconds from the build's start; the gaps are make's or ninja's own work):")
for begin, end, output in reversed(path):
    print(f"  {begin - origin:6.1f} {end - origin:6.1f}  {end - begin:5.1f}  {output}")
EOF

#!/usr/bin/env bash
# Builds everything and runs every test, the Windows build under Wine among them, then prints one summary.
# Quick loop, Linux only: bash scripts/test.sh --linux (the Linux tree alone; no Windows build, Wine or sanitizers).
# Driven by CMakePresets.json: the windows and sanitize workflows run side by side with the Linux part, which
# takes the linux workflow's steps by their presets (the tests tree configured and built, then its test presets)
# but runs the test presets at once, as each test has its own board, port and scratch directory: the Windows tests
# as soon as their executables are built; once the tree is built, the labels that wait on lines (program, serial,
# remote, docs) three tests a core (ten at least), the fuzzer in a run of its own, the labels that compute in a third. Builds,
# the groups that compute and the sanitizer workflow run at a lower priority (nice), so that a board or a program
# waiting on its line gets a core at once while they take what is left.
# Each ctest label of the Linux part is a group of the summary, and so is each test step of the sanitize workflow.
# A group that fails does not stop the others; the status is then 1. The summary gives each build's time, each
# group's wall time and the whole run's.
# SIM_CRC32_FRESH_RUN=PATH (set by .ci/run) waits for scripts/check_fresh_run.sh, run beside this script, before the
# summary, which counts it: its output in PATH.out, its status and seconds in PATH.status.
set -euo pipefail
began=$EPOCHREALTIME
root=$(cd "$(dirname "$0")/.." && pwd)
linux_only=false
case ${1:-} in
  "") ;;
  --linux) linux_only=true ;;
  *)
    echo "usage: test.sh [--linux]" >&2
    exit 2
    ;;
esac

if $linux_only; then
  "$root/scripts/setup.sh" build fpga remote fuzz
else
  "$root/scripts/setup.sh" windows build fpga remote fuzz
fi

# cmake and ctest find the presets in the source tree.
cd "$root"
. "$root/scripts/build_generator.sh"

logs="$root/build/test-logs"
rm -rf "$logs"
mkdir -p "$logs/records"

# Tests a core for the labels whose tests mostly wait on lines and boards, as a program's run does on its exchange,
# and no fewer than ten: on two cores the slots, not the processors, set those groups' length, while on many cores
# more than three a core load the machine past what their timed waits allow. A test that keeps a core busy claims
# five slots (PROCESSORS, sim_crc32_tests_per_core in tests/CMakeLists.txt): a whole core of two, more elsewhere.
# The test presets' job counts are for a machine of eight cores; here they follow the machine's.
tests_per_core=3
line_jobs=$(($(nproc) * tests_per_core))
[ "$line_jobs" -ge 10 ] || line_jobs=10
# What computes runs at this lower priority: builds, proofs, the fuzzer, the sanitizer groups.
computing_niceness=10
computing=(nice -n "$computing_niceness")

# Seconds from T to NOW (two $EPOCHREALTIME values; NOW by default the present), rounded: seconds_since T [NOW]
seconds_since() {
  local then=$1 now=${2:-$EPOCHREALTIME}
  echo $(((10#${now//[!0-9]/} - 10#${then//[!0-9]/} + 500000) / 1000000))
}

# A span of seconds as the summary shows it: "42 s", "3 min 05 s".
shown_time() {
  if [ "$1" -lt 60 ]; then
    echo "$1 s"
  else
    printf '%d min %02d s\n' $(($1 / 60)) $(($1 % 60))
  fi
}

# Adds one line to the summary, in the part PART (parts are shown in their names' order; groups that run at once
# write to parts of their own): record PART NAME PASSED FAILED [SKIPPED [SECONDS [FIRST_FAILING]]], where
# FIRST_FAILING names the first tests to fail, separated by spaces.
record() {
  printf '%s\t%d\t%d\t%d\t%s\t%s\n' "$2" "$3" "$4" "${5:-0}" "${6:-}" "${7:-}" >>"$logs/records/$1"
}

# The first tests that failed in a ctest log, in the order they ended (as many as test_groups.py names): first_failing LOG
first_failing() {
  sed -n 's/^[0-9. ]*[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*\*\*\*.*/\1/p' "$1" | head -5 | tr '\n' ' ' | sed 's/ $//'
}

# Builds one tree, at the priority of what computes: build PART WHAT NOTE SCRIPT DIR [options...]; a tree that does
# not build counts as one failure. Its time goes to the summary's line of builds.
build() {
  local part=$1 what=$2 note=$3 start=$EPOCHREALTIME
  shift 3
  echo "test: building $what in ${2#"$root/"}$note"
  if ! "${computing[@]}" "$@"; then
    record "$part" "building $what" 0 1 0 "$(seconds_since "$start")"
    return 1
  fi
  printf '%s in %s\n' "$what" "$(shown_time "$(seconds_since "$start")")" >>"$logs/records/builds"
}

# Each line of a command's output after the time it came (an $EPOCHREALTIME), for the groups' wall times:
# timed COMMAND...
timed() {
  "$@" 2>&1 | while IFS= read -r line; do printf '%s %s\n' "${EPOCHREALTIME/,/.}" "$line"; done
}

# A timed log without its times: untimed LOG
untimed() {
  sed 's/^[0-9.]* //' "$1"
}

# A count from the head of ctest's JUnit report (its run's wall time for "time"): junit_count ATTRIBUTE FILE
junit_count() {
  local n
  n=$(grep -o "$1=\"[0-9]*\"" "$2" 2>/dev/null | head -1 | tr -dc 0-9) || true
  echo "${n:-0}"
}

# Shows what failed in a ctest run, from its timed log: only the failing tests' lines, their output and ctest's
# list of them: show_failures WHAT FAILED TESTS LOG
show_failures() {
  echo "test: $1: $2 of $3 failed (log: $4):" >&2
  untimed "$4" | grep -Ev '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$|^Internal ctest |^Test project |^Label Time Summary:|sec\*proc \([0-9]+ tests?\)$|^Total Test time ' | cat -s >&2
}

# Runs one test preset in its tree (at once beside the others: this machine's job count, at NICENESS); every label
# of its tests is a group, tests without a label one more, each group's counts and wall time taken from the
# preset's JUnit report (PRESET.xml in the tree) and the timed log: label_groups PART TREE PRESET JOBS NICENESS
label_groups() {
  local part=$1 tree=$2 preset=$3 jobs=$4 niceness=$5
  local log="$logs/$part.log" junit="$tree/$preset.xml" listing="$logs/$part.json" failures
  echo "test: the test preset $preset"
  rm -f "$junit"
  ctest --test-dir "$tree" --show-only=json-v1 >"$listing" 2>"$log.listing" || true
  timed nice -n "$niceness" ctest --preset "$preset" -j"$jobs" >"$log" || true
  if ! python3 "$root/scripts/test_groups.py" "$listing" "$junit" "$log" >"$logs/$part.tsv" 2>>"$log.listing"; then
    echo "test: ctest ran no test of the preset $preset (log: $log):" >&2
    cat "$log.listing" >&2
    untimed "$log" >&2
    record "$part" "the test preset $preset" 0 1
    return
  fi
  cat "$logs/$part.tsv" >>"$logs/records/$part"
  failures=$(junit_count failures "$junit")
  [ "$failures" -eq 0 ] || show_failures "the test preset $preset" "$failures" "$(junit_count tests "$junit")" "$log"
}

# Runs a workflow preset at the priority of what computes, its output in a log: its configure and build steps
# make the summary's line of builds (BUILT names what they build), each of its test steps one group, named as
# the summary shows it. A tree that does not build counts as one failure, and the status is then 1.
# The workflow's tree is build/NAME: workflow PART NAME BUILT [TEST_PRESET:GROUP_NAME]...
workflow() {
  local part=$1 name=$2 built=$3 start=$EPOCHREALTIME status=0 step preset group end
  shift 3
  local log="$logs/workflow-$name.log"
  echo "test: the workflow $name (cmake --workflow --preset $name)"
  for step in "$@"; do rm -f "build/$name/${step%%:*}.xml"; done
  # A tree that Makefiles made before is configured afresh, as CMake refuses to switch its generator in place.
  local fresh=()
  made_by_another_generator "build/$name" Ninja && fresh=(--fresh)
  timed "${computing[@]}" cmake --workflow --preset "$name" "${fresh[@]}" >"$log" || status=$?
  # The build is over when the first test step begins, or when the workflow ends if it has none.
  end=$(awk '/^[0-9.]+ Executing workflow step [0-9]+ of [0-9]+: test preset/ { print $1; exit }' "$log")
  if [ -z "$end" ] && { [ $# -gt 0 ] || [ "$status" -ne 0 ]; }; then
    echo "test: building $built failed (log: $log):" >&2
    untimed "$log" | grep -Ev '^-- |^\[ *[0-9]+%\] |^\[[0-9]+/[0-9]+\] ' >&2
    record "$part" "building $built" 0 1 0 "$(seconds_since "$start")"
    : >"$logs/$name.done"
    return 1
  fi
  printf '%s in %s\n' "$built" "$(shown_time "$(seconds_since "$start" "${end:-$EPOCHREALTIME}")")" \
    >>"$logs/records/builds"
  for step in "$@"; do
    preset=${step%%:*} group=${step#*:}
    if [ -e "build/$name/$preset.xml" ]; then
      # The step's own lines, from its heading to the next.
      awk -v heading="test preset \"$preset\"" '/ Executing workflow step / { on = index($0, heading) > 0; next } on' \
        "$log" >"$logs/$preset.log"
    else
      # A workflow stops at its first failing step: those after it run here, as one group's failure stops no other.
      timed "${computing[@]}" ctest --preset "$preset" >"$logs/$preset.log" || true
    fi
    test_step "$part" "$group" "build/$name/$preset.xml" "$logs/$preset.log"
  done
  : >"$logs/$name.done"
}

# One summary line for a test step of a workflow, its wall time from its JUnit report: test_step PART NAME JUNIT LOG
test_step() {
  local part=$1 name=$2 junit=$3 log=$4 tests failures skipped
  tests=$(junit_count tests "$junit")
  if [ "$tests" -eq 0 ]; then
    # No tests in a group that ctest listed, or no report at all: ctest itself went wrong.
    echo "test: $name: ctest ran no test (log: $log):" >&2
    untimed "$log" >&2
    record "$part" "$name" 0 1
    return
  fi
  failures=$(junit_count failures "$junit")
  skipped=$(($(junit_count skipped "$junit") + $(junit_count disabled "$junit")))
  [ "$failures" -eq 0 ] || show_failures "$name" "$failures" "$tests" "$log"
  record "$part" "$name" $((tests - failures - skipped)) "$failures" "$skipped" "$(junit_count time "$junit")" \
    "$(untimed "$log" | first_failing /dev/stdin)"
}

fresh_run="the run on a fresh clone, only its own packages"
# The fresh-clone check that runs beside this script (.ci/run): its output, and its status and seconds as
# "STATUS SECONDS" in PATH.status once it has ended; waited for, an hour at most: fresh_run_ended PATH
fresh_run_ended() {
  local status seconds waited=0
  while [ ! -e "$1.status" ] && [ "$waited" -lt 3600 ]; do
    sleep 1
    waited=$((waited + 1))
  done
  cat "$1.out" 2>/dev/null || true
  read -r status seconds <"$1.status" 2>/dev/null || status="never ended"
  if [ "$status" = 0 ]; then
    record 0-fresh "$fresh_run" 1 0 0 "$seconds"
  else
    echo "test: the run on a fresh clone failed (status $status)" >&2
    record 0-fresh "$fresh_run" 0 1 0 "${seconds:-}"
  fi
}

tests="$root/build/tests"
windows_exe=""
if ! $linux_only; then
  windows_exe="$root/build/windows/sim_crc32.exe"
  workflow 1-windows windows "the Windows program" &
  windows_build=$!
  # The sanitizer tree: only the executables of the groups that run there, and no bitstream (the sanitize preset).
  # Its output goes to a log of its own, so that the lines of two runs do not mix.
  workflow 3-sanitize sanitize "the unit tests under AddressSanitizer and UBSan" \
    "sanitize-unit:unit under ASan+UBSan, one process a test" \
    "sanitize-shuffled:unit under ASan+UBSan, executables shuffled whole" \
    "sanitize-traced:traced board under ASan+UBSan" >"$logs/sanitize.out" 2>&1 &
  sanitizer_groups=$!
fi
# The tests tree by its configure and build presets (build.sh: quietly, its log shown if it fails).
linux_tree=("$root/scripts/build.sh" "$tests" --preset=tests -DSIM_CRC32_WINDOWS_EXE="$windows_exe")
# The Windows tests (each in a Wine prefix of its own, all at once) wait on lines and Wine for half a minute: their
# executables are built first, and they run while the rest of the tree builds and its tests run. They bring the
# Windows tree up to date themselves, after its own build is over; without a Windows program built, they are left
# out.
if [ -n "$windows_exe" ] &&
  build 2-linux "the Windows tests' executables" "" "${linux_tree[@]}" --target tests_windows &&
  wait "$windows_build"; then
  label_groups 2-linux-windows "$tests" windows "$(nproc)" 0 &
  windows_tests=$!
fi
# The build preset's targets: the tree and the planted engine faults' builds, which their tests would otherwise
# make in the middle of the run.
if build 2-linux "the Linux tree" " (the first build takes a few minutes)" "${linux_tree[@]}"; then
  # The fuzzer runs for a fixed time, after its fixture: in the run of the rest, ctest would start it only once
  # every test without a fixture had started, so it runs beside them in a ctest run of its own.
  label_groups 2-linux-fuzz "$tests" fuzz "$(nproc)" "$computing_niceness" &
  fuzz_tests=$!
  label_groups 2-linux-lines "$tests" lines "$line_jobs" 0 &
  line_tests=$!
  label_groups 2-linux-rest "$tests" computing "$(nproc)" "$computing_niceness"
fi
for job in "${windows_build:-}" "${windows_tests:-}" "${fuzz_tests:-}" "${line_tests:-}"; do
  [ -z "$job" ] || wait "$job" || true
done
if [ -n "${sanitizer_groups:-}" ]; then
  wait "$sanitizer_groups" || true
  cat "$logs/sanitize.out"
fi
# A workflow that ended before its last group (a command of test.sh's own failing) has not counted all it ran.
if ! $linux_only; then
  for part_and_name in 1-windows:windows 3-sanitize:sanitize; do
    name=${part_and_name#*:}
    [ -e "$logs/$name.done" ] ||
      record "${part_and_name%%:*}" "the workflow $name ended early (log: workflow-$name.log)" 0 1
  done
fi
[ -z "${SIM_CRC32_FRESH_RUN:-}" ] || fresh_run_ended "$SIM_CRC32_FRESH_RUN"

echo
echo "test summary (logs in ${logs#"$root/"}):"
[ -s "$logs/records/builds" ] && sed 's/^/  built /' "$logs/records/builds"
total_passed=0
total_failed=0
total_skipped=0
while IFS=$'\t' read -r name passed failed skipped seconds failing; do
  counts=$(printf '%4d passed, %d failed' "$passed" "$failed")
  [ "$skipped" -gt 0 ] && counts+=", $skipped skipped"
  time=""
  [ -n "$seconds" ] && time=$(shown_time "$seconds")
  printf '  %-50s %-33s %s\n' "$name" "$counts" "$time" | sed 's/ *$//'
  if [ -n "$failing" ]; then
    read -r -a names <<<"$failing"
    more=$((failed - ${#names[@]}))
    shown=$(printf '%s, ' "${names[@]}")
    shown=${shown%, }
    [ "$more" -gt 0 ] && shown+=" and $more more"
    echo "    first to fail: $shown"
  fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
done < <(
  cd "$logs/records"
  # The label groups of the Linux tree's runs in one list by name, those without a label last.
  cat 0-* 1-* 2>/dev/null || true
  cat 2-* 2>/dev/null | awk -F'\t' '$1 != "tests without a label"' | sort -t$'\t' -k1,1
  cat 2-* 2>/dev/null | awk -F'\t' '$1 == "tests without a label"'
  cat 3-* 2>/dev/null || true
)
echo "wall time: $(shown_time "$(seconds_since "$began")")"
skipped=""
[ "$total_skipped" -gt 0 ] && skipped=", $total_skipped skipped"
echo "total: $total_passed passed, $total_failed failed$skipped"
[ "$total_failed" -eq 0 ]

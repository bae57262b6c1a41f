#!/usr/bin/env bash
# Builds everything and runs every test, the Windows build under Wine among them, then prints one summary.
# Quick loop, Linux only: bash scripts/test.sh --linux (the Linux tree alone; no Windows build, Wine or sanitizers).
# Each ctest label is a group of its own, and the groups run at once (each test has its own board, port and scratch
# directory), so that those that wait on lines run beside those that compute: the Windows tests as soon as their
# executables are built; once the tree is built, the labels that wait on lines (program, serial, remote, docs) in one ctest
# run with five tests a core, the fuzzer in another, the labels that compute in a third. Builds and the groups that
# compute run at a lower priority (nice), so that a board or a program waiting on its line gets a core at once
# while they take what is left.
# The sanitizer tree (the sanitize preset) builds beside them; then the unit tests run again under AddressSanitizer
# and UBSan, through ctest and as whole shuffled processes, and so do the traced board's tests. A group that fails
# does not stop the others; the status is then 1. The summary gives each group's wall time and the whole run's.
# SIM_CRC32_FRESH_RUN=PATH (set by .ci/run) waits for scripts/check_fresh_run.sh, run beside this script, before the
# summary, which counts it: its output in PATH.out, its status and seconds in PATH.status; SIM_CRC32_FRESH_RUN_STATUS=N
# counts a status N of a check run before.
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

logs="$root/build/test-logs"
rm -rf "$logs"
mkdir -p "$logs/records"

# Tests a core for the labels whose tests mostly wait on lines and boards, as a program's run does on its exchange;
# a test that keeps a core busy claims as many slots (sim_crc32_tests_per_core in tests/CMakeLists.txt).
tests_per_core=5
line_jobs=$(($(nproc) * tests_per_core))
# Every tree is built here before its tests run, so the test that builds it, which ctest run alone puts first
# (cmake/TestsNeedTheBuild.cmake), is left out: in runs side by side with a build it would build the same tree.
tree_built=(-FA '^test_executables_built$' -E '^build_test_executables$')
# What computes runs at this lower priority: builds, proofs, the fuzzer, the sanitizer groups.
computing_niceness=10
computing=(nice -n "$computing_niceness")

# Seconds since T (an $EPOCHREALTIME), rounded: seconds_since T
seconds_since() {
  local now=$EPOCHREALTIME then=$1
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

# A count from the head of ctest's JUnit report: junit_count ATTRIBUTE FILE
junit_count() {
  local n
  n=$(grep -o "$1=\"[0-9]*\"" "$2" 2>/dev/null | head -1 | tr -dc 0-9) || true
  echo "${n:-0}"
}

# Shows what failed in a ctest log: only the failing tests' lines, their output and ctest's list of them.
show_failures() {
  grep -Ev '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$|^Internal ctest |^Test project |^Label Time Summary:|sec\*proc \([0-9]+ tests?\)$|^Total Test time ' "$1" | cat -s >&2
}

# Runs one group of tests through ctest, its output in a log: ctest_group PART NAME TREE NICENESS [ctest options...]
# What failed is shown at once, with the failing tests' output; the counts go to the summary.
ctest_group() {
  local part=$1 name=$2 tree=$3 niceness=$4 start=$EPOCHREALTIME
  shift 4
  local slug=${name//[^A-Za-z0-9]/_}
  local log="$logs/$slug.log" junit="$logs/$slug.xml"
  echo "test: $name"
  rm -f "$junit"
  nice -n "$niceness" ctest --test-dir "$tree" --output-on-failure -j"$(nproc)" --output-junit "$junit" "${tree_built[@]}" "$@" \
    >"$log" 2>&1 || true
  local tests failures skipped
  tests=$(junit_count tests "$junit")
  if [ "$tests" -eq 0 ]; then
    # No tests in a group that ctest listed, or no report at all: ctest itself went wrong.
    echo "test: $name: ctest ran no test (log: $log):" >&2
    cat "$log" >&2
    record "$part" "$name" 0 1 0 "$(seconds_since "$start")"
    return
  fi
  failures=$(junit_count failures "$junit")
  skipped=$(($(junit_count skipped "$junit") + $(junit_count disabled "$junit")))
  if [ "$failures" -gt 0 ]; then
    echo "test: $name: $failures of $tests failed (log: $log):" >&2
    show_failures "$log"
  fi
  record "$part" "$name" $((tests - failures - skipped)) "$failures" "$skipped" "$(seconds_since "$start")" \
    "$(first_failing "$log")"
}

# Every label of a tree's tests is a group, tests without a label one more; all of them run in one ctest run, and
# each group's counts and wall time are taken from its report: label_groups PART TREE JOBS NICENESS [ctest options...]
label_groups() {
  local part=$1 tree=$2 jobs=$3 niceness=$4
  shift 4
  local log="$logs/$part.log" junit="$logs/$part.xml" listing="$logs/$part.json" failures
  echo "test: the labels of ${tree#"$root/"} at once${*:+ ($*)}"
  rm -f "$junit"
  ctest --test-dir "$tree" --show-only=json-v1 >"$listing" 2>"$log.listing" || true
  # Each line of ctest's output after the time it came, for the groups' wall times.
  nice -n "$niceness" ctest --test-dir "$tree" --output-on-failure -j"$jobs" --output-junit "$junit" "${tree_built[@]}" "$@" 2>&1 |
    while IFS= read -r line; do printf '%s %s\n' "${EPOCHREALTIME/,/.}" "$line"; done >"$log" || true
  if ! python3 "$root/scripts/test_groups.py" "$listing" "$junit" "$log" >"$logs/$part.tsv" 2>>"$log.listing"; then
    echo "test: ctest ran no test in ${tree#"$root/"} (log: $log):" >&2
    cat "$log.listing" "$log" >&2
    record "$part" "the tests of ${tree#"$root/"}" 0 1
    return
  fi
  cat "$logs/$part.tsv" >>"$logs/records/$part"
  failures=$(junit_count failures "$junit")
  if [ "$failures" -gt 0 ]; then
    echo "test: $failures of the tests of ${tree#"$root/"} failed (log: $log):" >&2
    sed 's/^[0-9.]* //' "$log" >"$log.plain"
    show_failures "$log.plain"
  fi
}

# Runs each GoogleTest executable of a label's tests as one process, its tests in a shuffled order, twice: a fault
# that one test leaves behind for another hides from ctest, which gives every test a fresh process.
# shuffled_whole PART NAME TREE LABEL
shuffled_whole() {
  local part=$1 name=$2 tree=$3 label=$4 passed=0 failed=0 directory executable log seed start=$EPOCHREALTIME
  echo "test: $name"
  if ! ctest --test-dir "$tree" -L "$label" --show-only=json-v1 >"$logs/listing.json" ||
    ! cmake -DLISTING="$logs/listing.json" -DOUT="$logs/executables.txt" -P "$root/scripts/ctest_executables.cmake"; then
    echo "test: $name: cannot list the executables of $tree" >&2
    : >"$logs/executables.txt"
  fi
  while IFS=$'\t' read -r directory executable; do
    [ -n "$executable" ] || continue
    log="$logs/shuffled_$(basename "$executable").log"
    if (cd "$directory" && timeout 900 "${computing[@]}" "$executable" --gtest_shuffle --gtest_repeat=2) </dev/null \
      >"$log" 2>&1; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      seed=$(sed -n "s/^Note: Randomizing tests' orders with a seed of \([0-9]*\).*/\1/p" "$log" | head -1)
      echo "test: $(basename "$executable") failed as one shuffled process (log: $log):" >&2
      grep -E '^\[  FAILED  \]|ERROR: (Address|Leak)Sanitizer|runtime error:|^SUMMARY: ' "$log" | head -n 20 >&2 || true
      echo "  to replay: cd $directory && $executable --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=$seed" >&2
    fi
  done <"$logs/executables.txt"
  [ $((passed + failed)) -gt 0 ] || failed=1
  record "$part" "$name" "$passed" "$failed" 0 "$(seconds_since "$start")"
}

fresh_run="the run on a fresh clone, only its own packages"
if [ -n "${SIM_CRC32_FRESH_RUN_STATUS:-}" ]; then
  if [ "$SIM_CRC32_FRESH_RUN_STATUS" -eq 0 ]; then
    record 0-fresh "$fresh_run" 1 0
  else
    record 0-fresh "$fresh_run" 0 1
  fi
fi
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

# The sanitizer tree: only the executables of the groups that run there, and no bitstream (the sanitize preset);
# its groups run as soon as it is built, beside the Linux tree's. Nothing waits for it but the summary, so it runs five
# steps below the rest (its build below the Linux tree's, which the longest chain of tests waits for).
sanitized() {
  renice -n 5 -p "$BASHPID" >/dev/null
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  build 3-sanitize-build "the unit tests under AddressSanitizer and UBSan" "" "$root/scripts/build.sh" "$sanitize" \
    --preset=sanitize --target tests_unit --target tests_serial || { : >"$logs/sanitize.done"; return 0; }
  ctest_group 4-sanitize "unit under ASan+UBSan, one process a test" "$sanitize" "$computing_niceness" -L '^unit$'
  shuffled_whole 4-sanitize "unit under ASan+UBSan, executables shuffled whole" "$sanitize" '^unit$'
  # The traced board, whose FST writer (Verilator's) is built without UBSan: verilator_runtime/verilator_runtime.cmake, verilated_fst_writer.
  ctest_group 4-sanitize "traced board under ASan+UBSan" "$sanitize" 0 -L '^serial$' -R 'Trace'
  : >"$logs/sanitize.done"
}

release="$root/build/release"
windows="$root/build/windows"
sanitize="$root/build/sanitize"
windows_exe=""
if ! $linux_only; then
  windows_exe="$windows/sim_crc32.exe"
  build 1-windows "the Windows program" "" "$root/scripts/build_windows.sh" "$windows" --preset=windows &
  windows_build=$!
  # The sanitizer tree's output goes to its own log, so that the lines of two runs do not mix.
  sanitized >"$logs/sanitize.log" 2>&1 &
  sanitizer_groups=$!
fi
linux_tree=("$root/scripts/build.sh" "$release" --preset=tests -DSIM_CRC32_WINDOWS_EXE="$windows_exe")
# The Windows tests (each in a Wine prefix of its own, all at once) wait on lines and Wine for half a minute: their
# executables are built first, and they run while the rest of the tree builds and its tests run. They bring the
# Windows tree up to date themselves, after its own build is over; without a Windows program built, they are left
# out.
if [ -n "$windows_exe" ] &&
  build 2-linux "the Windows tests' executables" "" "${linux_tree[@]}" --target tests_windows &&
  wait "$windows_build"; then
  label_groups 2-linux-windows "$release" "$(nproc)" 0 -L '^windows$' &
  windows_tests=$!
fi
# With the planted engine faults' builds, which their tests would otherwise make in the middle of the run.
if build 2-linux "the Linux tree" " (the first build takes a few minutes)" "${linux_tree[@]}" --target all \
  --target engine_fault_builds; then
  # The fuzzer runs for a fixed time, after its fixture: in the run of the rest, ctest would start it only once
  # every test without a fixture had started, so it runs beside them in a ctest run of its own.
  label_groups 2-linux-fuzz "$release" "$(nproc)" "$computing_niceness" -L '^fuzz$' &
  fuzz_tests=$!
  label_groups 2-linux-lines "$release" "$line_jobs" 0 -L '^(program|serial|remote|docs)$' &
  line_tests=$!
  label_groups 2-linux-rest "$release" "$(nproc)" "$computing_niceness" -LE '^(windows|fuzz|program|serial|remote|docs)$'
fi
for job in "${windows_build:-}" "${windows_tests:-}" "${fuzz_tests:-}" "${line_tests:-}"; do
  [ -z "$job" ] || wait "$job" || true
done
if [ -n "${sanitizer_groups:-}" ]; then
  wait "$sanitizer_groups" || true
  cat "$logs/sanitize.log"
  # A part that ended before its last group (a command of its own failing) has not counted all it ran.
  [ -e "$logs/sanitize.done" ] || record 4-sanitize "the sanitizer groups ended early (log: sanitize.log)" 0 1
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
  cat 3-* 4-* 2>/dev/null || true
)
echo "wall time: $(shown_time "$(seconds_since "$began")")"
skipped=""
[ "$total_skipped" -gt 0 ] && skipped=", $total_skipped skipped"
echo "total: $total_passed passed, $total_failed failed$skipped"
[ "$total_failed" -eq 0 ]

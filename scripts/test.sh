#!/usr/bin/env bash
# Builds everything and runs every test, the Windows build under Wine among them, then prints one summary.
# Quick loop, Linux only: bash scripts/test.sh --linux (the Linux tree alone; no Windows build, Wine or sanitizers).
# Each ctest label is a group of its own; then the unit tests run again under AddressSanitizer and UBSan, through
# ctest and as whole shuffled processes, and so do the traced board's tests. A group that fails does not stop the
# later ones; the status is then 1.
# SIM_CRC32_FRESH_RUN_STATUS=N (set by .ci/run) counts scripts/check_fresh_run.sh's status N in the summary.
set -euo pipefail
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
mkdir -p "$logs"
summary=()
total_passed=0
total_failed=0
total_skipped=0

# Adds one line to the summary: record NAME PASSED FAILED [SKIPPED]
record() {
  local line
  line=$(printf '  %-50s %4d passed, %d failed' "$1" "$2" "$3")
  [ "${4:-0}" -gt 0 ] && line+=", $4 skipped"
  summary+=("$line")
  total_passed=$((total_passed + $2))
  total_failed=$((total_failed + $3))
  total_skipped=$((total_skipped + ${4:-0}))
}

# Builds one tree: build WHAT NOTE SCRIPT DIR [options...]; a tree that does not build counts as one failure.
build() {
  local what=$1 note=$2
  shift 2
  echo "test: building $what in ${2#"$root/"}$note"
  if ! "$@"; then
    record "building $what" 0 1
    return 1
  fi
}

# A count from the head of ctest's JUnit report: junit_count ATTRIBUTE FILE
junit_count() {
  local n
  n=$(grep -o "$1=\"[0-9]*\"" "$2" 2>/dev/null | head -1 | tr -dc 0-9) || true
  echo "${n:-0}"
}

# Runs one group of tests through ctest, its output in a log: ctest_group NAME TREE [ctest options...]
# What failed is shown at once, with the failing tests' output; the counts go to the summary.
ctest_group() {
  local name=$1 tree=$2
  shift 2
  local slug=${name//[^A-Za-z0-9]/_}
  local log="$logs/$slug.log" junit="$logs/$slug.xml"
  echo "test: $name"
  rm -f "$junit"
  ctest --test-dir "$tree" --output-on-failure -j"$(nproc)" --output-junit "$junit" "$@" >"$log" 2>&1 || true
  local tests failures skipped
  tests=$(junit_count tests "$junit")
  if [ "$tests" -eq 0 ]; then
    # No tests in a group that ctest listed, or no report at all: ctest itself went wrong.
    echo "test: $name: ctest ran no test (log: $log):" >&2
    cat "$log" >&2
    record "$name" 0 1
    return
  fi
  failures=$(junit_count failures "$junit")
  skipped=$(($(junit_count skipped "$junit") + $(junit_count disabled "$junit")))
  if [ "$failures" -gt 0 ]; then
    echo "test: $name: $failures of $tests failed (log: $log):" >&2
    # Only the failing tests' lines, their output and ctest's list of them.
    grep -Ev '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$|^Internal ctest |^Test project |^Label Time Summary:|sec\*proc \([0-9]+ tests?\)$|^Total Test time ' "$log" | cat -s >&2
  fi
  record "$name" $((tests - failures - skipped)) "$failures" "$skipped"
}

# Every label of a tree's tests is a group; tests without a label make one more.
label_groups() {
  local tree=$1 label
  for label in $(ctest --test-dir "$tree" --print-labels | sed -n 's/^  \([^ ].*\)$/\1/p'); do
    ctest_group "$label" "$tree" -L "^$label\$"
  done
  if ctest --test-dir "$tree" -N -LE . | grep -q '^Total Tests: [1-9]'; then
    ctest_group "tests without a label" "$tree" -LE .
  fi
}

# Runs each GoogleTest executable of a label's tests as one process, its tests in a shuffled order, twice: a fault
# that one test leaves behind for another hides from ctest, which gives every test a fresh process.
# shuffled_whole NAME TREE LABEL
shuffled_whole() {
  local name=$1 tree=$2 label=$3 passed=0 failed=0 directory executable log seed
  echo "test: $name"
  if ! ctest --test-dir "$tree" -L "$label" --show-only=json-v1 >"$logs/listing.json" ||
    ! cmake -DLISTING="$logs/listing.json" -DOUT="$logs/executables.txt" -P "$root/scripts/ctest_executables.cmake"; then
    echo "test: $name: cannot list the executables of $tree" >&2
    : >"$logs/executables.txt"
  fi
  while IFS=$'\t' read -r directory executable; do
    [ -n "$executable" ] || continue
    log="$logs/shuffled_$(basename "$executable").log"
    if (cd "$directory" && timeout 900 "$executable" --gtest_shuffle --gtest_repeat=2) </dev/null >"$log" 2>&1; then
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
  record "$name" "$passed" "$failed"
}

if [ -n "${SIM_CRC32_FRESH_RUN_STATUS:-}" ]; then
  if [ "$SIM_CRC32_FRESH_RUN_STATUS" -eq 0 ]; then
    record "the run on a fresh clone, only its own packages" 1 0
  else
    record "the run on a fresh clone, only its own packages" 0 1
  fi
fi

release="$root/build/release"
windows="$root/build/windows"
if $linux_only; then
  windows_exe=""
else
  windows_exe="$windows/sim_crc32.exe"
  build "the Windows program" "" "$root/scripts/build_windows.sh" "$windows" -DSIM_CRC32_WERROR=ON || windows_exe=""
fi
if build "the Linux tree" " (the first build takes a few minutes)" \
  "$root/scripts/build.sh" "$release" -DSIM_CRC32_WERROR=ON -DSIM_CRC32_TESTS=ON -DSIM_CRC32_BENCHMARKS=ON \
  -DSIM_CRC32_WINDOWS_EXE="$windows_exe"; then
  label_groups "$release"
fi

if ! $linux_only; then
  sanitize="$root/build/sanitize"
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  if build "the unit tests under AddressSanitizer and UBSan" "" "$root/scripts/build.sh" "$sanitize" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIM_CRC32_WERROR=ON -DSIM_CRC32_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"; then
    ctest_group "unit under ASan+UBSan, one process a test" "$sanitize" -L '^unit$'
    shuffled_whole "unit under ASan+UBSan, executables shuffled whole" "$sanitize" '^unit$'
    # The traced board, whose FST writer (Verilator's) is built without UBSan: verilated/CMakeLists.txt.
    ctest_group "traced board under ASan+UBSan" "$sanitize" -L '^serial$' -R 'Trace'
  fi
fi

echo
echo "test summary (logs in ${logs#"$root/"}):"
printf '%s\n' "${summary[@]}"
skipped=""
[ "$total_skipped" -gt 0 ] && skipped=", $total_skipped skipped"
echo "total: $total_passed passed, $total_failed failed$skipped"
[ "$total_failed" -eq 0 ]

#!/usr/bin/env bash
# Builds and runs the benchmarks of the model stage and prints their figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" >/dev/null
"$root/build/release/bench/model_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"

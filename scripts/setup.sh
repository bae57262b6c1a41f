#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing (run as root).
set -euo pipefail
exec "$(dirname "$0")/install_missing.sh" setup \
  cmake make g++ verilator libgtest-dev libbenchmark-dev libboost-dev iverilog valgrind

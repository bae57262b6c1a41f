#!/usr/bin/env bash
# Installs the missing Debian packages of the named groups, of every group without a name (run as root):
# setup.sh [build] [fpga] [remote] [fuzz] [windows]
set -euo pipefail
install="$(dirname "$0")/install_missing.sh"
[ $# -gt 0 ] || set -- build fpga remote fuzz windows
for group in "$@"; do
  case $group in
    build) "$install" "the build and test tools" \
      cmake make g++ verilator zlib1g-dev libgtest-dev libbenchmark-dev libboost-dev iverilog valgrind gtkwave ;;
    fpga) "$install" "the FPGA tools" yosys nextpnr-ice40 fpga-icestorm fpga-icestorm-chipdb z3 ;;
    remote) "$install" "the remote serial line" ser2net ;;
    fuzz) "$install" "the fuzzing tools" clang libclang-rt-14-dev ;;
    windows) "$install" "MinGW-w64 and Wine for the Windows build" g++-mingw-w64-i686 wine wine32:i386 ;;
    *)
      echo "setup: no group $group (build, fpga, remote, fuzz, windows)" >&2
      exit 2
      ;;
  esac
done

#!/usr/bin/env bash
# Installs the missing Debian packages of the named groups, of every group without a name (run as root):
# setup.sh [run] [build] [fpga] [remote] [fuzz] [windows];  setup.sh --list GROUP... prints their packages.
#   run      what scripts/run.sh builds and runs: the program, the virtual board and the gateware's model
#   build    that and the tests' and benchmarks' tools
#   fpga, remote, fuzz, windows    the gateware's tools, ser2net and labgrid, the fuzzer's clang, MinGW-w64 and Wine
set -euo pipefail
install="$(dirname "$0")/install_missing.sh"
list=false
if [ "${1:-}" = --list ]; then
  list=true
  shift
fi
[ $# -gt 0 ] || set -- build fpga remote fuzz windows

# Ninja builds every new tree where it is installed (scripts/build_generator.sh); make one configured with it.
run_packages=(cmake make ninja-build g++ verilator zlib1g-dev)
for group in "$@"; do
  case $group in
    run) set -- "the program and the virtual board" "${run_packages[@]}" ;;
    build) set -- "the build and test tools" "${run_packages[@]}" \
      libgtest-dev libbenchmark-dev libboost-dev iverilog valgrind strace gtkwave psmisc \
      xvfb imagemagick shellcheck clang-format ;;
    fpga) set -- "the FPGA tools" yosys nextpnr-ice40 fpga-icestorm fpga-icestorm-chipdb z3 ;;
    remote) set -- "the remote serial line and labgrid's pytest plugin" ser2net python3-pytest python3-labgrid ;;
    fuzz) set -- "the fuzzing tools" clang libclang-rt-14-dev ;;
    windows) set -- "MinGW-w64 and Wine for the Windows build" g++-mingw-w64-i686 wine wine32:i386 ;;
    *)
      echo "setup: no group $group (run, build, fpga, remote, fuzz, windows)" >&2
      exit 2
      ;;
  esac
  if $list; then
    shift
    printf '%s\n' "$@"
  else
    "$install" "$@"
  fi
done

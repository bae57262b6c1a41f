#!/usr/bin/env bash
# Installs the cross compiler and Wine for the Windows build and its test, if any is missing (run as root).
set -euo pipefail
exec "$(dirname "$0")/install_missing.sh" setup_windows g++-mingw-w64-i686 wine wine32:i386

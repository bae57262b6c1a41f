#!/usr/bin/env bash
# Installs the cross compiler and Wine for the Windows build and its tests, if any is missing (run as root).
set -euo pipefail
exec "$(dirname "$0")/setup.sh" windows

#!/usr/bin/env bash
# Runs a Windows console program under Wine in the prefix PREFIX, made on first use: wine_run.sh PREFIX PROGRAM [ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(realpath -m "$1")
shift
"$root/scripts/wine_prefix.sh" "$prefix"
. "$root/scripts/wine_env.sh" "$prefix"

# Wine's own processes (wineserver, services.exe, explorer.exe, ...) start with the first program of a session and
# inherit its output, which they hold open until the session ends seconds after the program: whoever reads that
# output would wait for them. So the session is started here with none of it, and lives 30 s past its last program,
# so that runs in a row share it. (When a session is up already, wineserver just gives way.)
if wineserver --persistent=30 </dev/null >/dev/null 2>&1; then
  wineboot </dev/null >/dev/null 2>&1
fi
# The program's exit status comes back as wine's, modulo 256 as on Linux.
exec wine "$@"

# Wine's environment for the 32-bit prefix PREFIX, headless and quiet; sourced: . wine_env.sh PREFIX
# shellcheck shell=bash
export WINEPREFIX="$1" WINEARCH=win32 WINEDEBUG=-all
# No .NET or HTML engine to offer for download, and no display: the programs run here are console programs.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

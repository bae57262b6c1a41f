# The CMake generator for a new build tree: Ninja where it is installed (it starts each step as soon as its own
# inputs are made), Makefiles otherwise; sourced: . build_generator.sh, then $(build_generator).
# shellcheck shell=bash
build_generator() {
  if command -v ninja >/dev/null 2>&1; then
    echo Ninja
  else
    echo "Unix Makefiles"
  fi
}

# Whether a tree was configured already with another generator than GENERATOR (the presets' Ninja), which CMake
# refuses to switch in place: made_by_another_generator DIR GENERATOR
made_by_another_generator() {
  local cache=$1/CMakeCache.txt
  [ -f "$cache" ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=$2" "$cache"
}

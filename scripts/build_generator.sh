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

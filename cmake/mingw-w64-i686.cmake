# Cross-compiles for 32-bit Windows with Debian's MinGW-w64 (posix threads), linked into one self-contained .exe.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Verilator runtime is source code that is compiled for the target, so its package is the build machine's.
if(DEFINED ENV{VERILATOR_ROOT})
  set(verilator_DIR "$ENV{VERILATOR_ROOT}" CACHE PATH "Where verilator-config.cmake lies")
else()
  set(verilator_DIR /usr/share/verilator CACHE PATH "Where verilator-config.cmake lies")
endif()

# libgcc, libstdc++ and winpthreads go into the .exe, so that it runs without the compiler's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

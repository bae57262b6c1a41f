# The Verilator runtime from the installed verilator package, compiled once as a static library.
find_package(verilator REQUIRED HINTS $ENV{VERILATOR_ROOT} /usr/share/verilator)
find_package(Threads REQUIRED)

add_library(verilated_runtime STATIC
  ${VERILATOR_ROOT}/include/verilated.cpp
  ${VERILATOR_ROOT}/include/verilated_threads.cpp)
target_include_directories(verilated_runtime SYSTEM PUBLIC
  ${VERILATOR_ROOT}/include
  ${VERILATOR_ROOT}/include/vltstd)
# Each verilated model sets its own VM_TRACE; the runtime itself does not depend on it.
target_compile_definitions(verilated_runtime PUBLIC VM_COVERAGE=0 VM_SC=0)
# The runtime's own warnings are its maintainers' business.
target_compile_options(verilated_runtime PRIVATE -w)
target_link_libraries(verilated_runtime PUBLIC Threads::Threads)

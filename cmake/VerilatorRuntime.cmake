# The Verilator runtime from the installed verilator package, compiled once as a static library, with its VCD writer.
find_package(verilator REQUIRED HINTS $ENV{VERILATOR_ROOT} /usr/share/verilator)
find_package(Threads REQUIRED)

# The routines the runtime leaves to its user (verilated/runtime_hooks.*): its messages go where the program says,
# and its fatal errors can be caught. Our own code, with our warnings.
add_library(verilated_runtime_hooks OBJECT ${PROJECT_SOURCE_DIR}/verilated/runtime_hooks.cpp)
target_include_directories(verilated_runtime_hooks SYSTEM PRIVATE
  ${VERILATOR_ROOT}/include
  ${VERILATOR_ROOT}/include/vltstd)
target_compile_definitions(verilated_runtime_hooks PRIVATE VM_COVERAGE=0 VM_SC=0)
sim_crc32_warnings(verilated_runtime_hooks)

add_library(verilated_runtime STATIC
  ${VERILATOR_ROOT}/include/verilated.cpp
  ${VERILATOR_ROOT}/include/verilated_threads.cpp
  ${VERILATOR_ROOT}/include/verilated_vcd_c.cpp
  $<TARGET_OBJECTS:verilated_runtime_hooks>)
target_include_directories(verilated_runtime SYSTEM PUBLIC
  ${VERILATOR_ROOT}/include
  ${VERILATOR_ROOT}/include/vltstd)
target_include_directories(verilated_runtime PUBLIC ${PROJECT_SOURCE_DIR}/verilated)
# Each verilated model sets its own VM_TRACE; the runtime itself does not depend on it.
target_compile_definitions(verilated_runtime PUBLIC VM_COVERAGE=0 VM_SC=0)
# Its print routine and its fatal-error routine are the hooks'.
target_compile_definitions(verilated_runtime PRIVATE VL_PRINTF=runtime_printf VL_USER_FATAL)
target_compile_options(verilated_runtime PRIVATE -include ${PROJECT_SOURCE_DIR}/verilated/runtime_print.h)
# The runtime's own warnings are its maintainers' business.
target_compile_options(verilated_runtime PRIVATE -w)
target_link_libraries(verilated_runtime PUBLIC Threads::Threads)

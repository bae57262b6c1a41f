# Bitstreams read back into Verilog and verilated, for the bitstream tests: read_back_model() and read_back_models().
# Included by tests/hdl/CMakeLists.txt, which sets read_back_inputs, gateware_bitstream_env and ICEBOX_VLOG_EXECUTABLE.
# A command line for bash, each word quoted: shell_words(VARIABLE WORDS...)
function(shell_words variable)
  set(line)
  foreach(word ${ARGN})
    string(APPEND line " '${word}'")
  endforeach()
  set(${variable} "${line}" PARENT_SCOPE)
endfunction()

# One bitstream read back and verilated into a library of its own, TARGET, as the class V<board>_<clocks>:
# read_back_model(TARGET BOARD CLOCKS DIR [PLANTED]). The build makes the netlist again whenever the design changes;
# one that is not there yet is made as CMake configures (verilate() reads it then), by read_back_models() below,
# all of them at once. PLANTED: the design with the mutation check's bitstream fault planted (formal/mutate.sh),
# copied into DIR/design.
set(read_back_targets)
set(read_back_missing)
function(read_back_model target board clocks dir)
  set(setting)
  if(NOT clocks EQUAL 104)
    set(setting CLKS_PER_BIT=${clocks})
  endif()
  set(pins ${PROJECT_SOURCE_DIR}/rtl/boards/${board}.pcf)
  set(plant_command)
  set(note)
  set(inputs ${read_back_inputs} ${pins})
  if(ARGN STREQUAL "PLANTED")
    set(note " with the mutation check's fault planted")
    list(APPEND setting GATEWARE_ROOT=${dir}/design)
    set(plant_command bash ${PROJECT_SOURCE_DIR}/bench/formal/mutate.sh --plant-bitstream-fault ${dir}/design)
    list(APPEND inputs ${PROJECT_SOURCE_DIR}/bench/formal/mutate.sh ${PROJECT_SOURCE_DIR}/bench/formal/mutants.tsv)
  endif()
  set(build_command ${CMAKE_COMMAND} -E env ${gateware_bitstream_env} ${setting}
    bash ${PROJECT_SOURCE_DIR}/scripts/build_bitstream.sh ${board} ${dir} 0)
  set(read_back_command ${CMAKE_COMMAND} -DICEBOX_VLOG=${ICEBOX_VLOG_EXECUTABLE} -DASC=${dir}/${board}.asc
    -DPCF=${pins} -DMODULE=${board}_chip -DOUT=${dir}/${board}_chip.v -P ${PROJECT_SOURCE_DIR}/cmake/read_back.cmake)
  if(NOT EXISTS ${dir}/${board}_chip.v)
    message(STATUS "Building the ${board} bitstream at ${clocks} clocks per bit${note} and reading it back")
    # Lines, not ";": that would split the text as a CMake list.
    set(chain "set -e\nmkdir -p '${dir}'\nexec >'${dir}.configure.log' 2>&1\n")
    if(plant_command)
      shell_words(words ${plant_command})
      string(APPEND chain "${words}\n")
    endif()
    shell_words(words ${build_command})
    string(APPEND chain "${words}\n")
    shell_words(words ${read_back_command})
    string(APPEND chain "${words}")
    set(read_back_missing ${read_back_missing} ${target} PARENT_SCOPE)
    set(read_back_chain_${target} "${chain}" PARENT_SCOPE)
    set(read_back_what_${target} "the ${board} bitstream at ${clocks} clocks per bit${note}" PARENT_SCOPE)
    set(read_back_log_${target} ${dir}.configure.log PARENT_SCOPE)
  endif()
  # What configure has just made, the build does not make again (under Ninja, which has no record of it, it would):
  # each command checks the very files that the rule depends on.
  set(unless_asc_current bash ${PROJECT_SOURCE_DIR}/cmake/unless_up_to_date.sh ${dir}/${board}.asc ${inputs} --)
  set(read_back_inputs_of_board ${dir}/${board}.asc ${PROJECT_SOURCE_DIR}/cmake/read_back.cmake)
  set(unless_netlist_current bash ${PROJECT_SOURCE_DIR}/cmake/unless_up_to_date.sh ${dir}/${board}_chip.v
    ${read_back_inputs_of_board} --)
  set(plant_step)
  if(plant_command)
    set(plant_step COMMAND ${unless_asc_current} ${plant_command})
  endif()
  add_custom_command(OUTPUT ${dir}/${board}.asc
    ${plant_step}
    COMMAND ${unless_asc_current} ${build_command}
    DEPENDS ${inputs}
    COMMENT "Building the ${board} bitstream at ${clocks} clocks per bit${note}"
    VERBATIM)
  add_custom_command(OUTPUT ${dir}/${board}_chip.v
    COMMAND ${unless_netlist_current} ${read_back_command}
    DEPENDS ${read_back_inputs_of_board}
    COMMENT "Reading the ${board} bitstream at ${clocks} clocks per bit${note} back into Verilog"
    VERBATIM)
  if(board STREQUAL "icebreaker")
    set(read_back_netlist_${target} ${dir}/${board}_chip.v
      ${PROJECT_SOURCE_DIR}/bench/verilog/icebreaker_board.v PARENT_SCOPE)
    set(read_back_top_${target} icebreaker_board PARENT_SCOPE)
  else()
    set(read_back_netlist_${target} ${dir}/${board}_chip.v PARENT_SCOPE)
    set(read_back_top_${target} ${board}_chip PARENT_SCOPE)
  endif()
  set(read_back_prefix_${target} V${board}_${clocks} PARENT_SCOPE)
  set(read_back_targets ${read_back_targets} ${target} PARENT_SCOPE)
  add_library(${target} STATIC)
endfunction()

# Makes the netlists that are not there yet, each in a process of its own and all at once (execute_process runs its
# commands side by side), then verilates every model of read_back_model().
function(read_back_models)
  if(read_back_missing)
    set(commands)
    foreach(target ${read_back_missing})
      list(APPEND commands COMMAND bash -c "${read_back_chain_${target}}")
    endforeach()
    execute_process(${commands} RESULTS_VARIABLE results)
    foreach(target ${read_back_missing})
      list(POP_FRONT results result)
      if(NOT result EQUAL 0)
        file(READ ${read_back_log_${target}} log)
        message(FATAL_ERROR "${read_back_what_${target}} could not be built and read back:\n${log}")
      endif()
    endforeach()
  endif()
  foreach(target ${read_back_targets})
    verilate(${target} SOURCES ${read_back_netlist_${target}} TOP_MODULE ${read_back_top_${target}}
      PREFIX ${read_back_prefix_${target}} VERILATOR_ARGS -O3 --x-assign fast OPT_FAST -O3)
    sim_crc32_verilated_library(${target})
  endforeach()
endfunction()


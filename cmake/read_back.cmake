# Reads a placed-and-routed .asc back into Verilog with icebox_vlog, its ports declared in the module's body, where
# Verilator takes the netlist's own second declaration of each (wire clk; reg cts_n = 0;) as the same port.
# cmake -DICEBOX_VLOG=... -DASC=... -DPCF=... -DMODULE=... -DOUT=... -P read_back.cmake
execute_process(COMMAND ${ICEBOX_VLOG} -s -n ${MODULE} -p ${PCF} ${ASC}
  OUTPUT_VARIABLE netlist ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "icebox_vlog could not read ${ASC} back (${status}): ${errors}")
endif()
string(REGEX MATCH "module ${MODULE} \\(([^)]*)\\);" header "${netlist}")
if(NOT header)
  message(FATAL_ERROR "no module ${MODULE} with a port list in what icebox_vlog read back from ${ASC}")
endif()
# "input clk, output tx" becomes "clk, tx" in the list and "input clk; output tx;" in the body.
string(REPLACE ", " ";" ports "${CMAKE_MATCH_1}")
set(names)
set(declarations)
foreach(port ${ports})
  string(REGEX REPLACE "^.* " "" name "${port}")
  list(APPEND names ${name})
  string(APPEND declarations "${port};\n")
endforeach()
list(JOIN names ", " name_list)
string(REPLACE "${header}" "module ${MODULE} (${name_list});\n${declarations}" netlist "${netlist}")
file(WRITE ${OUT} "${netlist}")

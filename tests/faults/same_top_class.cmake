# Fails the build of a planted fault's lockstep test when the fault changed the RTL model's top class, whose header
# the test's shared cases were compiled against: cmake -DPLANTED=HEADER -DUNPLANTED=HEADER -P same_top_class.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PLANTED} ${UNPLANTED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${PLANTED} is not ${UNPLANTED}: the planted fault changed the model's ports, so its lockstep "
                      "test cannot share the cases compiled against the unplanted model (tests/faults/CMakeLists.txt)")
endif()

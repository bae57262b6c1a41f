# Fails unless each pattern of a GoogleTest filter names at least one test of the executable:
# cmake -DEXECUTABLE=path -DFILTER=pattern:pattern... -P FilterNamesTests.cmake
string(REPLACE ":" ";" patterns "${FILTER}")
foreach(pattern IN LISTS patterns)
  execute_process(COMMAND ${EXECUTABLE} --gtest_list_tests --gtest_filter=${pattern}
    OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${EXECUTABLE} could not list its tests (status ${status})")
  endif()
  # The listing names a suite on a line of its own, then each test indented beneath it.
  if(NOT listed MATCHES "\n  [^ \n]")
    message(FATAL_ERROR "'${pattern}' names no test of ${EXECUTABLE}")
  endif()
endforeach()

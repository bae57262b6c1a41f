# One include across a layer that it may not cross: compiled against a library's own include directories it must
# fail for want of the header, while a header the library may include compiles with the same command.
# cmake -DCOMPILER=... -DINCLUDES=a|b|... -DDEFINITIONS=a|b|... -DREFUSED=header -DALLOWED=header -DWORK=dir -P this
foreach(variable COMPILER INCLUDES REFUSED ALLOWED WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "include_across.cmake: ${variable} not given")
  endif()
endforeach()
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" definitions "${DEFINITIONS}")
set(flags -std=c++17 -fsyntax-only)
foreach(dir ${includes})
  list(APPEND flags -I${dir})
endforeach()
foreach(definition ${definitions})
  list(APPEND flags -D${definition})
endforeach()
file(MAKE_DIRECTORY ${WORK})

# The control first: without it a command that fails for any reason would pass for a refusal.
file(WRITE ${WORK}/allowed.cpp "#include \"${ALLOWED}\"\n")
execute_process(COMMAND ${COMPILER} ${flags} ${WORK}/allowed.cpp RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${ALLOWED}, which this library may include, does not compile:\n${errors}")
endif()

file(WRITE ${WORK}/refused.cpp "#include \"${REFUSED}\"\n")
execute_process(COMMAND ${COMPILER} ${flags} ${WORK}/refused.cpp RESULT_VARIABLE status ERROR_VARIABLE errors)
if(status EQUAL 0)
  message(FATAL_ERROR "${REFUSED} compiles against this library's include directories: the layers are crossed\n"
    "(${includes})")
endif()
# GCC's words for a header not found, then Clang's.
string(FIND "${errors}" "${REFUSED}: No such file or directory" gcc_refusal)
string(FIND "${errors}" "'${REFUSED}' file not found" clang_refusal)
if(gcc_refusal LESS 0 AND clang_refusal LESS 0)
  message(FATAL_ERROR "${REFUSED} failed to compile, but not for want of the header:\n${errors}")
endif()
message(STATUS "refused as it should be:\n${errors}")

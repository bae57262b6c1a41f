# Each library's headers, as what links it may include them: a wrong-way include fails to compile.
#
# sim_crc32_headers(TARGET [INTERFACE header...] [PRIVATE header...]): headers relative to the current source folder.
# A header is included by its path from the source root ("serial/com_port.h"); the source root is on no target's
# include path. TARGET's interface headers go in a tree of its own, ${SIM_CRC32_INCLUDE_TREES}/TARGET, the one
# include directory it gives what links it; its private ones in TARGET_private, which its own sources alone see
# (and its own unit tests, through the interface library TARGET_internals). Each entry of a tree is a one-line file
# that includes the header where it stands, so that an edit, a compiler's message and a debugger find the source.
# A build that compiles a library's source or its headers against a copy of what the library links (a model with
# coverage or a fault planted) takes the library's own tree by its path rather than the library's usage requirements,
# which would bring the unplanted model's headers too.
set(SIM_CRC32_INCLUDE_TREES ${CMAKE_BINARY_DIR}/include)

function(sim_crc32_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 headers "" "" "INTERFACE;PRIVATE")
  get_target_property(type ${target} TYPE)
  foreach(kind INTERFACE PRIVATE)
    if(kind STREQUAL "INTERFACE")
      set(tree ${SIM_CRC32_INCLUDE_TREES}/${target})
    else()
      set(tree ${SIM_CRC32_INCLUDE_TREES}/${target}_private)
    endif()
    set(entries)
    foreach(header ${headers_${kind}})
      get_filename_component(source ${header} ABSOLUTE)
      if(NOT EXISTS ${source})
        message(FATAL_ERROR "${target}: no header ${source}")
      endif()
      file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
      # Written only when it changes, so that configuring again rebuilds nothing.
      file(CONFIGURE OUTPUT ${tree}/${name} CONTENT "#include \"${source}\"\n" @ONLY)
      list(APPEND entries ${tree}/${name})
    endforeach()
    # An entry left from a header no longer listed would keep it in view.
    file(GLOB_RECURSE present LIST_DIRECTORIES false ${tree}/*)
    foreach(entry ${present})
      if(NOT entry IN_LIST entries)
        file(REMOVE ${entry})
      endif()
    endforeach()
    if(NOT entries)
      continue()
    endif()
    if(kind STREQUAL "PRIVATE")
      target_include_directories(${target} PRIVATE ${tree})
      add_library(${target}_internals INTERFACE)
      target_include_directories(${target}_internals INTERFACE ${tree})
      target_link_libraries(${target}_internals INTERFACE ${target})
    elseif(type STREQUAL "INTERFACE_LIBRARY")
      target_include_directories(${target} INTERFACE ${tree})
    else()
      target_include_directories(${target} PUBLIC ${tree})
    endif()
  endforeach()
endfunction()

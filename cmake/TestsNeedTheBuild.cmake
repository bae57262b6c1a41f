# ctest run alone never runs a stale executable: a first test brings the tree up to date (build_test_executables,
# the setup of the fixture test_executables_built), and every other test requires it, directly or through the setup
# of a fixture it requires. One build at a time in a tree: ctest runs started at once wait for each other's build
# on a lock in the tree, and the later ones find nothing left to do. scripts/test.sh builds the tree itself and leaves
# the fixture out (-FA).
find_program(SIM_CRC32_FLOCK_EXECUTABLE flock REQUIRED)
cmake_host_system_information(RESULT sim_crc32_build_jobs QUERY NUMBER_OF_LOGICAL_CORES)
set(SIM_CRC32_BUILD_FIXTURE test_executables_built)
# Every test that builds in this tree takes this lock first.
set(SIM_CRC32_BUILD_LOCK ${CMAKE_BINARY_DIR}/.test_executables_build.lock)
add_test(NAME build_test_executables
  COMMAND ${SIM_CRC32_FLOCK_EXECUTABLE} ${SIM_CRC32_BUILD_LOCK}
    ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} -j ${sim_crc32_build_jobs})
set_tests_properties(build_test_executables PROPERTIES FIXTURES_SETUP ${SIM_CRC32_BUILD_FIXTURE} TIMEOUT 3600)

# Makes every test that the calling directory adds with add_test require the build, once the directory is read
# whole. (GoogleTest's discovered tests get it from sim_crc32_test.)
function(sim_crc32_tests_need_the_build)
  get_directory_property(deferred sim_crc32_build_required)
  if(NOT deferred)
    set_directory_properties(PROPERTIES sim_crc32_build_required TRUE)
    cmake_language(DEFER CALL sim_crc32_require_the_build_here)
  endif()
endfunction()

function(sim_crc32_require_the_build_here)
  get_directory_property(tests TESTS)
  list(REMOVE_ITEM tests build_test_executables)
  foreach(test ${tests})
    get_test_property(${test} FIXTURES_REQUIRED required)
    if(NOT required)
      set(required "")
    endif()
    list(APPEND required ${SIM_CRC32_BUILD_FIXTURE})
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "${required}")
  endforeach()
endfunction()

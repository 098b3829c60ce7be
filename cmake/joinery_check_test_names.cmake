# Fails when a test of a build has a name longer than LIMIT characters, since
# ctest pads every line of its output to the longest name:
#
#   cmake -DCTEST=<ctest> -DBUILD_DIR=<dir> -DLIMIT=<characters> -P joinery_check_test_names.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${CTEST}" --show-only=json-v1 WORKING_DIRECTORY "${BUILD_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD_DIR}:\n${errors}")
endif()
string(JSON count LENGTH "${listing}" tests)
if(count EQUAL 0)
  message(FATAL_ERROR "ctest lists no tests in ${BUILD_DIR}")
endif()
set(long "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${listing}" tests ${index} name)
  string(LENGTH "${name}" length)
  if(length GREATER LIMIT)
    string(APPEND long "\n  ${name} (${length})")
  endif()
endforeach()
if(long)
  message(FATAL_ERROR "test names longer than ${LIMIT} characters:${long}")
endif()

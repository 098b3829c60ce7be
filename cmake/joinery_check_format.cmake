# Checks every C++ file of the source tree against its .clang-format:
#
#   cmake -DSOURCE_DIR=<dir> -DCLANG_FORMAT=<file or empty> -DMAJOR=<version> -P joinery_check_format.cmake
#
# The files are those git tracks, or, outside a git checkout, those of the
# source tree's directories apart from build/. Versions of clang-format
# disagree on some lines, so the sources are held to one major version:
# without clang-format, or with another major version, the check prints
# "skipped" and its test counts as skipped.
cmake_minimum_required(VERSION 3.25)

if(NOT CLANG_FORMAT)
  message("clang-format was not found: the format check is skipped")
  return()
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --version OUTPUT_VARIABLE banner ERROR_QUIET)
if(NOT banner MATCHES "version ([0-9]+)\\.")
  message("${CLANG_FORMAT} did not say its version: the format check is skipped")
  return()
endif()
if(NOT CMAKE_MATCH_1 STREQUAL MAJOR)
  message("${CLANG_FORMAT} is version ${CMAKE_MATCH_1}, not ${MAJOR}: the format check is skipped")
  return()
endif()

find_package(Git QUIET)
set(status 1)
if(Git_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" ls-files -- "*.hpp" "*.cpp" WORKING_DIRECTORY "${SOURCE_DIR}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE tracked ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(status STREQUAL "0")
  string(REPLACE "\n" ";" files "${tracked}")
else()
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp")
  list(FILTER files EXCLUDE REGEX "^build/")
endif()
if(NOT files)
  message(FATAL_ERROR "no C++ files found under ${SOURCE_DIR}")
endif()

execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files} WORKING_DIRECTORY "${SOURCE_DIR}"
                RESULT_VARIABLE status ERROR_VARIABLE complaints)
if(NOT status STREQUAL "0")
  string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted" wrong "${complaints}")
  list(TRANSFORM wrong REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted$" "")
  list(REMOVE_DUPLICATES wrong)
  string(REPLACE ";" "\n  " wrong "${wrong}")
  message(FATAL_ERROR "clang-format would change these files; run clang-format -i on them:\n  ${wrong}")
endif()

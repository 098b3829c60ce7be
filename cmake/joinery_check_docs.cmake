# Runs Doxygen with a configuration that fails on any warning, and lists
# the warnings:
#
#   cmake -DDOXYGEN=<doxygen or empty> -DDOXYFILE=<file> [-DINDEX=<file> -DINDEX_HOLDS=<text>]
#         -P joinery_check_docs.cmake
#
# With INDEX, the main page that Doxygen wrote must hold INDEX_HOLDS.
#
# Without Doxygen the check prints "skipped" and its test counts as skipped.
cmake_minimum_required(VERSION 3.25)

if(NOT DOXYGEN)
  message("Doxygen was not found: the documentation check is skipped")
  return()
endif()
execute_process(COMMAND "${DOXYGEN}" "${DOXYFILE}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE warnings)
if(NOT status STREQUAL "0")
  # With warnings as errors Doxygen writes each warning as "file:line: error: ...".
  string(REGEX MATCHALL "[^\n]*: (warning|error): [^\n]*" listed "${warnings}")
  list(LENGTH listed count)
  message(FATAL_ERROR "Doxygen failed, with ${count} warnings:\n${warnings}")
endif()
if(INDEX)
  file(READ "${INDEX}" index)
  string(FIND "${index}" "${INDEX_HOLDS}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the API reference's main page, ${INDEX}, does not hold \"${INDEX_HOLDS}\"")
  endif()
endif()

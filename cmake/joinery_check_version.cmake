# Fails unless the version that include/joinery/version.hpp states is
# VERSION, the project's:
#
#   cmake -DHEADER=<file> -DVERSION=<major.minor.patch> -P joinery_check_version.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${HEADER}" text)
foreach(part MAJOR MINOR PATCH)
  if(NOT text MATCHES "#define JOINERY_VERSION_${part} ([0-9]+)\n")
    message(FATAL_ERROR "${HEADER} defines no JOINERY_VERSION_${part}")
  endif()
  set(${part} ${CMAKE_MATCH_1})
endforeach()
if(NOT text MATCHES "#define JOINERY_VERSION_STRING \"([^\"]*)\"\n")
  message(FATAL_ERROR "${HEADER} defines no JOINERY_VERSION_STRING")
endif()
set(string ${CMAKE_MATCH_1})

set(numbers "${MAJOR}.${MINOR}.${PATCH}")
if(NOT numbers STREQUAL VERSION OR NOT string STREQUAL VERSION)
  message(FATAL_ERROR "${HEADER} states version ${numbers} (\"${string}\"); the project is version ${VERSION}")
endif()

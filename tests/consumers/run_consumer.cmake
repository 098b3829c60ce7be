# Builds one consumer project against joinery and runs its program:
#
#   cmake -DMODE=find_package|add_subdirectory|fetch_content -DJOINERY_SOURCE_DIR=<dir>
#         -DJOINERY_BUILD_DIR=<dir> -DWORK=<dir> -DGENERATOR=<name> -DCXX_COMPILER=<file>
#         -DCXX_FLAGS=<flags> -DBUILD_TYPE=<type> -DVERSION=<joinery's version> -P run_consumer.cmake
#
# find_package: the build that runs the tests (JOINERY_BUILD_DIR), which
# builds all that a packager's build would, is installed into WORK/prefix,
# with its licence and its program, and the consumer is configured against
# that prefix alone. add_subdirectory, fetch_content: the consumer builds
# joinery's sources itself, and its install must not install anything of
# joinery.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/joinery_check_run.cmake")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status STREQUAL "0")
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}\nexited with ${status}:\n${output}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
set(common -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
           "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}")

if(MODE STREQUAL "find_package")
  run("${CMAKE_COMMAND}" --install "${JOINERY_BUILD_DIR}" --prefix "${WORK}/prefix")
  foreach(file share/doc/joinery/LICENSE bin/joinery-draw)
    if(NOT EXISTS "${WORK}/prefix/${file}")
      message(FATAL_ERROR "the install holds no ${file}")
    endif()
  endforeach()
  # The SVG writer's internals are no headers of the package.
  if(EXISTS "${WORK}/prefix/include/joinery/picture/svg")
    message(FATAL_ERROR "the install holds the SVG writer's internals, include/joinery/picture/svg/")
  endif()
  # The prefix alone, so that no other joinery on the machine is found.
  run("${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/find_package" -B "${WORK}/consumer" ${common}
      "-DCMAKE_PREFIX_PATH=${WORK}/prefix" -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
elseif(MODE STREQUAL "add_subdirectory" OR MODE STREQUAL "fetch_content")
  run("${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/${MODE}" -B "${WORK}/consumer" ${common}
      "-DJOINERY_SOURCE_DIR=${JOINERY_SOURCE_DIR}")
else()
  message(FATAL_ERROR "MODE is \"${MODE}\", not find_package, add_subdirectory or fetch_content")
endif()

run("${CMAKE_COMMAND}" --build "${WORK}/consumer")
# The program also prints the version that its headers state.
file(CONFIGURE OUTPUT "${WORK}/app.expected" CONTENT [[
joinery @VERSION@
squares: 1 4 9 16 25
holds 16: yes
]] @ONLY)
joinery_check_run("${WORK}/consumer/app" "${WORK}/run" "${WORK}/app.expected" squares.svg)
# The parallel forms' program, where the consumer could build it.
if(EXISTS "${WORK}/consumer/parallel_app")
  execute_process(COMMAND "${WORK}/consumer/parallel_app" RESULT_VARIABLE status OUTPUT_VARIABLE output)
  if(NOT status STREQUAL "0" OR NOT output STREQUAL "multiples of 2 or 3: 166666\n")
    message(FATAL_ERROR "parallel_app exited with ${status}, printing:\n${output}")
  endif()
endif()

if(NOT MODE STREQUAL "find_package")
  run("${CMAKE_COMMAND}" --install "${WORK}/consumer" --prefix "${WORK}/prefix")
  file(GLOB_RECURSE installed "${WORK}/prefix/*")
  if(installed)
    message(FATAL_ERROR "installing the consumer installed joinery's files: ${installed}")
  endif()
endif()

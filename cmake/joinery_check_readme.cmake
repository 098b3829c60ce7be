# Checks that the README quotes every example and the output it expects
# verbatim, as a cpp block and as a plain block:
#
#   cmake -DREADME=<file> "-DEXAMPLES=<file>;..." "-DOUTPUTS=<file>;..." -P joinery_check_readme.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${README}" readme)
foreach(kind IN ITEMS EXAMPLES OUTPUTS)
  if(kind STREQUAL "EXAMPLES")
    set(fence "```cpp")
  else()
    set(fence "```")
  endif()
  foreach(quoted IN LISTS ${kind})
    file(READ "${quoted}" text)
    string(FIND "${readme}" "${fence}\n${text}```\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${README} does not quote ${quoted} as it is")
    endif()
  endforeach()
endforeach()

# Checks that the README's tables name every public header, as a row
# | `<joinery/NAME.hpp>` |, and every option of the top-level CMakeLists.txt,
# as a row | `NAME` |:
#
#   cmake -DREADME=<file> -DSOURCE_DIR=<the source tree> -P joinery_check_readme_names.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${README}" readme)
set(missing "")
file(GLOB headers RELATIVE "${SOURCE_DIR}/include" "${SOURCE_DIR}/include/joinery/*.hpp")
foreach(header IN LISTS headers)
  string(FIND "${readme}" "| `<${header}>` |" at)
  if(at EQUAL -1)
    list(APPEND missing "the header <${header}>")
  endif()
endforeach()
file(STRINGS "${SOURCE_DIR}/CMakeLists.txt" lines REGEX "^(option\\(|set\\([A-Z_]+ .* CACHE)")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^(option|set)\\(([A-Z_]+).*" "\\2" name "${line}")
  string(FIND "${readme}" "| `${name}` |" at)
  if(at EQUAL -1)
    list(APPEND missing "the option ${name}")
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " listed)
  message(FATAL_ERROR "${README} does not name ${listed}")
endif()

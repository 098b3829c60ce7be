# joinery_check_run(): runs a program in an emptied directory and checks
# that it exits 0, writes nothing on stderr, writes exactly the expected text
# on stdout, and leaves exactly the listed pictures there, each an XML
# document. Used as a script:
#
#   cmake -DPROGRAM=<file> -DWORKING_DIRECTORY=<dir> -DEXPECTED_OUTPUT=<file>
#         "-DPICTURES=<name>;<name>" -P joinery_check_run.cmake
cmake_minimum_required(VERSION 3.25)

function(joinery_check_run program working_directory expected_output pictures)
  file(REMOVE_RECURSE "${working_directory}")
  file(MAKE_DIRECTORY "${working_directory}")
  execute_process(COMMAND "${program}" WORKING_DIRECTORY "${working_directory}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT "${status}" STREQUAL "0")
    message(FATAL_ERROR "${program} exited with ${status}; its stderr:\n${errors}")
  endif()
  if(NOT "${errors}" STREQUAL "")
    message(FATAL_ERROR "${program} wrote on stderr:\n${errors}")
  endif()
  file(READ "${expected_output}" expected)
  if(NOT "${output}" STREQUAL "${expected}")
    message(FATAL_ERROR "${program} wrote:\n${output}\ninstead of:\n${expected}")
  endif()
  file(GLOB left RELATIVE "${working_directory}" "${working_directory}/*")
  list(SORT left)
  set(wanted ${pictures})
  list(SORT wanted)
  if(NOT "${left}" STREQUAL "${wanted}")
    message(FATAL_ERROR "${program} left [${left}] instead of [${wanted}]")
  endif()
  foreach(picture IN LISTS pictures)
    file(READ "${working_directory}/${picture}" head LIMIT 5 HEX)
    if(NOT head STREQUAL "3c3f786d6c")  # <?xml
      message(FATAL_ERROR "${picture} does not start with <?xml but with the bytes ${head}")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  joinery_check_run("${PROGRAM}" "${WORKING_DIRECTORY}" "${EXPECTED_OUTPUT}" "${PICTURES}")
endif()

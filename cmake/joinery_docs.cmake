# The API reference: `docs` runs Doxygen over the public headers and writes
# HTML into <build>/docs/html. The tests run Doxygen again with a second
# configuration, JOINERY_DOXYFILE_STRICT, that turns its warnings into a
# failure and writes elsewhere, so that the check and the target never
# share an output directory.
find_package(Doxygen QUIET)

set(JOINERY_DOCS_DIR "${PROJECT_BINARY_DIR}/docs")
configure_file("${PROJECT_SOURCE_DIR}/docs/Doxyfile.in" "${PROJECT_BINARY_DIR}/Doxyfile" @ONLY)
set(JOINERY_DOXYFILE_STRICT "${PROJECT_BINARY_DIR}/Doxyfile-strict")
file(CONFIGURE OUTPUT "${JOINERY_DOXYFILE_STRICT}" @ONLY CONTENT [[
@INCLUDE = @PROJECT_BINARY_DIR@/Doxyfile
OUTPUT_DIRECTORY = @PROJECT_BINARY_DIR@/docs-check
WARN_AS_ERROR = FAIL_ON_WARNINGS
]])

if(DOXYGEN_FOUND)
  add_custom_target(docs
    COMMAND "${DOXYGEN_EXECUTABLE}" "${PROJECT_BINARY_DIR}/Doxyfile"
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
    COMMENT "Writing the API reference into ${JOINERY_DOCS_DIR}/html"
    VERBATIM)
else()
  add_custom_target(docs
    COMMAND "${CMAKE_COMMAND}" -E echo "Doxygen was not found: install it (Debian: doxygen) and configure again"
    COMMAND "${CMAKE_COMMAND}" -E false
    VERBATIM)
endif()

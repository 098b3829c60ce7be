# Install rules and the package files of find_package(joinery).
#
# The public headers go under <prefix>/include/joinery/, included as
# <joinery/tree.hpp> and the like, and the units' headers beside them under
# <prefix>/include/joinery/{tree,picture,draw}/; the targets name
# <prefix>/include as their include directory, the same as include/ of this
# tree, so code writes the same includes either way. The public headers reach
# the units by relative paths, which differ by one folder between this tree
# and an install: the installed ones are written with theirs. The exported
# targets are those of add_subdirectory and FetchContent: joinery::tree (its
# headers, and a static library for the record pool's shared store),
# joinery::drawing_layout (header-only), joinery::pictures and
# joinery::drawing (static libraries), and joinery::version, which they all
# bring; and joinery::parallel (header-only, on oneTBB) where oneTBB was
# found. The licence goes with the package
# under <prefix>/share/doc/joinery. The demonstration is not installed;
# joinery-draw, the command-line tool, is, into <prefix>/bin.
include(CMakePackageConfigHelpers)

set(JOINERY_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/joinery"
    CACHE STRING "Where the package files of find_package(joinery) are installed, under the prefix")
mark_as_advanced(JOINERY_INSTALL_CMAKEDIR)

install(TARGETS joinery_version joinery_tree joinery_pictures joinery_drawing_layout joinery_drawing EXPORT joinery-targets)
# joinery::parallel, where oneTBB was found: the package then finds oneTBB
# for its users too.
if(TARGET joinery_parallel)
  install(TARGETS joinery_parallel EXPORT joinery-targets)
  set(JOINERY_PACKAGE_PARALLEL ON)
else()
  set(JOINERY_PACKAGE_PARALLEL OFF)
endif()
# Every header of a unit belongs to it: those the umbrella headers include and
# those of the parts a user may take alone (the SVG writer, the picture files);
# not the SVG writer's internals, which only its compiled code includes.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/tree" "${PROJECT_SOURCE_DIR}/picture" "${PROJECT_SOURCE_DIR}/draw"
        DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/joinery"
        FILES_MATCHING PATTERN "*.hpp"
        REGEX "/picture/svg$" EXCLUDE)
file(GLOB joinery_public_headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/include/joinery/*.hpp")
foreach(header ${joinery_public_headers})
  get_filename_component(name "${header}" NAME)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${header}")
  file(READ "${header}" text)
  string(REPLACE "#include \"../../" "#include \"" text "${text}")
  file(WRITE "${PROJECT_BINARY_DIR}/installed-headers/joinery/${name}" "${text}")
  install(FILES "${PROJECT_BINARY_DIR}/installed-headers/joinery/${name}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/joinery")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(EXPORT joinery-targets NAMESPACE joinery:: DESTINATION "${JOINERY_INSTALL_CMAKEDIR}")

configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/joinery-config.cmake.in"
                              "${PROJECT_BINARY_DIR}/joinery-config.cmake"
                              INSTALL_DESTINATION "${JOINERY_INSTALL_CMAKEDIR}")
# Until 1.0 a minor version may change the API and a patch version never
# does, so find_package(joinery 0.2) accepts 0.2.0 and any later 0.2.x, and
# neither 0.1 nor 0.3.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/joinery-config-version.cmake"
                                 COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/joinery-config.cmake" "${PROJECT_BINARY_DIR}/joinery-config-version.cmake"
        DESTINATION "${JOINERY_INSTALL_CMAKEDIR}")

# joinery-draw, the command-line tool, goes into <prefix>/bin.
if(JOINERY_BUILD_TOOL AND TARGET joinery-draw)
  install(TARGETS joinery-draw RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

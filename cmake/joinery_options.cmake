# The one place that gives targets their warnings and sanitizer flags.
#
# Only targets we compile get them, and only privately: a header-only target
# has nothing to compile, its headers are warned about and sanitized in every
# test that includes them, and anything in an INTERFACE scope would reach the
# projects that use joinery (through find_package, add_subdirectory or
# FetchContent) and impose our warnings or the sanitizer runtimes on them.
# For the same reason warnings become errors through the target property,
# which `cmake --compile-no-warning-as-error` can still turn off, and never
# for code that is not ours (a GoogleTest built from its sources).
function(joinery_options target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
  if(JOINERY_WARNINGS_AS_ERRORS)
    set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ON)
  endif()
  if(JOINERY_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

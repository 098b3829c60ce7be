# The one place that gives targets their warnings and sanitizer flags.
#
# Only targets we compile get them, and only privately: a header-only target
# has nothing to compile, its headers are warned about and sanitized in every
# test that includes them, and anything in an INTERFACE scope would reach the
# projects that use joinery (through find_package, add_subdirectory or
# FetchContent) and impose our warnings or the sanitizer runtimes on them.
function(joinery_options target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(JOINERY_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

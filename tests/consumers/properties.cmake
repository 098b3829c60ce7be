# joinery_check_usage_flags(target...): fails when a target of joinery would
# hand its own warnings or sanitizer flags to the project that links it.
function(joinery_check_usage_flags)
  foreach(target IN LISTS ARGN)
    foreach(property INTERFACE_COMPILE_OPTIONS INTERFACE_LINK_OPTIONS)
      get_target_property(value ${target} ${property})
      if(value)
        message(FATAL_ERROR "${target} passes ${property} on to its users: ${value}")
      endif()
    endforeach()
  endforeach()
endfunction()

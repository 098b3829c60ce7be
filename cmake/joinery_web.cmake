# The web build (JOINERY_WEB): every file compiled with emscripten, with C++
# exceptions (the script's errors are exceptions), and given
# web/standard_library_stand_ins.hpp, which stands in for the names of
# C++20's library that emscripten's libc++ may lack. A check of each name
# says which it lacks: a name it has stays its own.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-std=c++20")
check_cxx_source_compiles("#include <compare>
static_assert(std::three_way_comparable<int>);
int main() { return 0; }" JOINERY_HAVE_THREE_WAY_COMPARABLE)
check_cxx_source_compiles("#include <compare>
int main() { return std::compare_three_way{}(1, 2) < 0 ? 0 : 1; }" JOINERY_HAVE_COMPARE_THREE_WAY)
check_cxx_source_compiles("#include <bit>
int main() { return static_cast<int>(std::bit_cast<unsigned>(1.0f) >> 31); }" JOINERY_HAVE_BIT_CAST)
unset(CMAKE_REQUIRED_FLAGS)

foreach(name THREE_WAY_COMPARABLE COMPARE_THREE_WAY BIT_CAST)
  if(NOT JOINERY_HAVE_${name})
    add_compile_definitions(JOINERY_STAND_IN_${name})
  endif()
endforeach()
add_compile_options(-fexceptions "SHELL:-include ${PROJECT_SOURCE_DIR}/web/standard_library_stand_ins.hpp")
add_link_options(-fexceptions)

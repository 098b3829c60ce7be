# The drawing benchmark: draw of random trees of 10^4, 10^5 and 10^6 keys,
# each beside fwrite of the same number of bytes. Meant to be include()d from
# bench/CMakeLists.txt; like every benchmark it is left out of `all`.
find_package(benchmark REQUIRED)

add_executable(draw_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/draw_bench.cpp)
target_link_libraries(draw_bench PRIVATE joinery::drawing benchmark::benchmark)
joinery_options(draw_bench)
if(TARGET joinery_benchmarks)
  add_dependencies(joinery_benchmarks draw_bench)
endif()

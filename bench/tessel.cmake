# Tessel's work without the window: export of a picture to a palette pair
# and drawing a pair with and without the log, and a whole load in the
# window with its per-row repaints. Google Benchmark is
# optional here; without it the benchmark is left out.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(tessel_bench tessel/tessel_bench.cpp)
    target_link_libraries(tessel_bench PRIVATE tessel_widgets benchmark::benchmark)
else()
    message(STATUS "Google Benchmark not found: tessel_bench is not built")
endif()
